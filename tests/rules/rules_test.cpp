// The move rules, the bot's ratings, the decision after a throw, turn order and prizes.
#include <gtest/gtest.h>

#include "tests/rules/rule_sets.h"
#include "rules/ludo_board.h"
#include "rules/match_rules.h"

using namespace zx::rules;

namespace {
using namespace zx::rules::test_sets;

const PawnCode A0 = pawnCode(0, 0), A1 = pawnCode(0, 1), A2 = pawnCode(0, 2), A3 = pawnCode(0, 3);
const PawnCode B0 = pawnCode(1, 0), B1 = pawnCode(1, 1), B2 = pawnCode(1, 2);
// Seat 1's route index that stands on the same square as seat 0's index j.
int seat1At(int j) { return (j - 13 + kTrackSquares) % kTrackSquares; }

// Moves p through begin/arrive as the controllers do.
Arrival play(LudoBoard& b, PawnCode p, int steps) {
  EXPECT_TRUE(b.canMove(p, steps)) << "pawn " << int(p) << " roll " << steps;
  b.beginMove(p, steps);
  return b.arrive(p);
}
}  // namespace

TEST(Topology, RoutesAndSafeSquares) {
  const auto& t = standardTopology();
  for (int s = 0; s < kSeats; ++s) {
    EXPECT_EQ(t.routes[s][0], startSquare(s));
    EXPECT_TRUE(t.isProtectedPlace[startSquare(s)]);
    EXPECT_TRUE(t.isProtectedPlace[starSquare(s)]);
    EXPECT_TRUE(t.isProtectedPlace[t.routes[s][kHomeIndex]]);
    EXPECT_LT(t.routes[s][kLastTrackIndex], kTrackSquares);
    EXPECT_GE(t.routes[s][kLastTrackIndex + 1], kTrackSquares);
  }
  int safe = 0;
  for (int sq = 0; sq < kTrackSquares; ++sq) safe += t.isProtectedPlace[sq];
  EXPECT_EQ(safe, 8);
}

TEST(Legality, YardExitOnlyOnSixEvenOnAnOccupiedStart) {
  LudoBoard b(kClassic);
  b.place(A1, 0);
  b.place(B0, seat1At(0));
  for (int roll = 1; roll <= 6; ++roll) EXPECT_EQ(b.canMove(A0, roll), roll == 6) << roll;
}

TEST(Legality, ExactCountIntoHome) {
  LudoBoard b(kClassic);
  b.place(A0, kHomeIndex - 3);
  EXPECT_TRUE(b.canMove(A0, 3));
  EXPECT_FALSE(b.canMove(A0, 4));
  b.place(A1, kHomeIndex);
  for (int roll = 1; roll <= 6; ++roll) EXPECT_FALSE(b.canMove(A1, roll));
}

TEST(Capture, ClassicSingleTakesOneButNotTwo) {
  LudoBoard b(kClassic);
  b.place(A0, 4);
  b.place(B0, seat1At(10));
  Arrival a = play(b, A0, 6);
  ASSERT_EQ(a.captured.size(), 1u);
  EXPECT_EQ(a.captured[0], B0);
  EXPECT_FALSE(b.pawn(B0).isOnBoard);
  EXPECT_TRUE(b.canEnterHome(0));

  LudoBoard c(kClassic);
  c.place(A0, 4);
  c.place(B0, seat1At(10));
  c.place(B1, seat1At(10));
  EXPECT_TRUE(play(c, A0, 6).captured.empty());
  EXPECT_EQ(c.square(10).count, 3);
  EXPECT_FALSE(c.canEnterHome(0));
}

TEST(Capture, NoneOnAProtectedSquare) {
  LudoBoard b(kMaster);
  b.place(A0, 3);
  b.place(B0, seat1At(8));
  Arrival a = play(b, A0, 5);
  EXPECT_TRUE(a.captured.empty());
  EXPECT_EQ(b.square(8).count, 2);
}

TEST(Joints, MeetingOwnPawnsFormAJointThatMovesHalf) {
  LudoBoard b(kMaster);
  b.place(A0, 10);
  b.place(A1, 6);
  Arrival a = play(b, A1, 4);
  EXPECT_TRUE(a.jointFormed);
  EXPECT_TRUE(b.pawn(A1).mainInJoint);
  EXPECT_EQ(b.pawn(A0).pawnInJoint, A1);
  EXPECT_FALSE(b.canMove(A0, 5));
  EXPECT_TRUE(b.canMove(A0, 6));
  b.beginMove(A0, 6);
  EXPECT_EQ(b.pawn(A0).currentPosition, 13 - 0);  // 10 + 3
  EXPECT_EQ(b.pawn(A1).currentPosition, 13);
}

TEST(Joints, NoJointInClassic) {
  LudoBoard b(kClassic);
  b.place(A0, 10);
  b.place(A1, 6);
  EXPECT_FALSE(play(b, A1, 4).jointFormed);
}

// A joint ahead stops every pawn, its owner's too, whether passing it or landing on it.
struct BlockCase {
  PawnCode mover;
  int from;  // seat 0 route index of the square the mover stands on
  int roll;
  bool allowed;
};
class Blockade : public testing::TestWithParam<BlockCase> {};
TEST_P(Blockade, JointBlocksAnyOwner) {
  LudoBoard b(kMaster);
  b.place(A0, 20);
  b.place(A1, 16);
  play(b, A1, 4);  // joint of seat 0 on square 20
  const BlockCase& c = GetParam();
  b.place(c.mover, seatOf(c.mover) == 0 ? c.from : seat1At(c.from));
  EXPECT_EQ(b.canMove(c.mover, c.roll), c.allowed);
}
INSTANTIATE_TEST_SUITE_P(Table, Blockade,
                         testing::Values(BlockCase{A2, 17, 2, true}, BlockCase{A2, 17, 3, false},
                                         BlockCase{A2, 17, 5, false}, BlockCase{B0, 15, 4, true},
                                         BlockCase{B0, 15, 5, false}, BlockCase{B0, 15, 6, false},
                                         BlockCase{A2, 21, 3, true}));

TEST(Joints, JointLandingOnOpposingJointCapturesBoth) {
  LudoBoard b(kMaster);
  b.place(A0, 40);
  b.place(A1, 36);
  play(b, A1, 4);  // seat 0 joint on square 40
  b.place(B0, seat1At(37));
  b.place(B1, seat1At(33));
  play(b, B1, 4);  // seat 1 joint on square 37
  b.place(A2, 34);
  EXPECT_FALSE(b.canMove(A2, 6)) << "a single pawn may not land on a joint";
  b.place(B2, seat1At(35));
  EXPECT_FALSE(b.canMove(B2, 2)) << "nor on its own";
  Arrival a = play(b, B0, 6);  // 37 + 3 lands on seat 0's joint
  EXPECT_EQ(a.captured.size(), 2u);
  EXPECT_FALSE(b.pawn(A0).isOnBoard);
  EXPECT_FALSE(b.pawn(A1).isOnBoard);
  EXPECT_EQ(b.pawn(A0).pawnInJoint, kNoPawn);
  EXPECT_EQ(b.square(40).count, 2);
  EXPECT_TRUE(b.inJoint(B0));
  EXPECT_TRUE(b.canEnterHome(1));
}

TEST(Joints, OwnJointMayNotLandOnOwnJoint) {
  LudoBoard b(kMaster);
  b.place(A0, 20);
  b.place(A1, 16);
  play(b, A1, 4);
  b.place(A2, 18);
  b.place(A3, 14);
  play(b, A3, 4);
  EXPECT_FALSE(b.canMove(A2, 4));
}

TEST(Joints, DissolveOnAProtectedSquare) {
  LudoBoard b(kMaster);
  b.place(A0, 5);
  b.place(A1, 1);
  play(b, A1, 4);
  Arrival a = play(b, A0, 6);  // 5 + 3 = 8, a star
  EXPECT_TRUE(a.jointDissolved);
  EXPECT_FALSE(b.inJoint(A0));
  EXPECT_FALSE(b.inJoint(A1));
  EXPECT_EQ(b.square(8).count, 2);
}

TEST(Joints, AJointComingHomeCountsBothPawns) {
  LudoBoard b(kMaster);
  b.setCanEnterHome(0, true);
  b.place(A0, kHomeIndex - 2);
  b.place(A1, kHomeIndex - 4);
  play(b, A1, 2);
  ASSERT_TRUE(b.inJoint(A0));
  Arrival a = play(b, A0, 4);
  EXPECT_EQ(a.pawnsHome, 2);
  EXPECT_EQ(b.pawnsHome(0), 2);
}

TEST(Joints, AThirdPawnNeverStealsAJointPartner) {
  LudoBoard b(kMaster);
  b.place(A0, 20);
  b.place(A1, 14);
  play(b, A1, 6);  // A1 lands on A0: joint
  b.place(A2, 18);
  b.place(A3, 19);
  // A third own pawn cannot land there: the first listed pawn is in a joint.
  EXPECT_FALSE(b.canMove(A2, 2));
}

TEST(HomeLock, MasterAndQuickNeedACaptureFirst) {
  for (RuleSet rules : {kMaster, kQuick}) {
    LudoBoard b(rules);
    b.place(A0, kLastTrackIndex - 1);
    EXPECT_TRUE(b.canMove(A0, 1));
    EXPECT_FALSE(b.canMove(A0, 2));
    b.setCanEnterHome(0, true);
    EXPECT_TRUE(b.canMove(A0, 2));
  }
  LudoBoard classic(kClassic);
  classic.place(A0, kLastTrackIndex - 1);
  EXPECT_TRUE(classic.canMove(A0, 2));
}

TEST(HomeLock, OpensWhenAllFourPawnsWaitAtTheEndOfTheTrack) {
  LudoBoard b(kQuick);
  for (PawnCode p : {A0, A1, A2}) b.place(p, kLastTrackIndex);
  EXPECT_FALSE(b.canMove(A0, 1));
  b.place(A3, kLastTrackIndex);
  EXPECT_TRUE(b.canMove(A0, 1));
  EXPECT_TRUE(b.canMove(A0, 6));
  play(b, A3, 3);  // one goes in and goes on; the others wait while it can move
  EXPECT_TRUE(b.canMove(A3, 3));
  EXPECT_FALSE(b.canMove(A0, 2));
  b.place(A3, kHomeIndex);
  EXPECT_TRUE(b.canMove(A0, 2));
}

TEST(HomeLock, OpensForJointsHeldAtTheEndOfTheTrack) {
  LudoBoard b(kMaster);
  b.place(A0, kLastTrackIndex);
  b.place(A1, kLastTrackIndex - 1);
  play(b, A1, 1);  // joint at the end of the track
  b.place(A2, kLastTrackIndex - 1);
  b.place(A3, kLastTrackIndex - 2);
  play(b, A3, 1);  // joint just behind it
  ASSERT_TRUE(b.inJoint(A2));
  EXPECT_FALSE(b.canMove(A2, 2)) << "its own joint blocks the step";
  EXPECT_TRUE(b.canMove(A0, 2)) << "nothing else could ever move: the column opens";
  b.place(B0, 10);  // another seat being stuck changes nothing here
  LudoBoard c(kMaster);
  c.place(A0, kLastTrackIndex);
  c.place(A1, 20);
  EXPECT_FALSE(c.canMove(A0, 1)) << "a pawn that can still move keeps the column locked";
}

// Master, two players on the diagonal: seat 2 has three pawns waiting at the end of the track and
// the fourth behind seat 0's joint. That joint moves on, so seat 2 is not stuck and its column
// stays locked until it captures.
TEST(HomeLock, AnotherSeatsJointInFrontDoesNotOpenTheColumn) {
  LudoBoard b(kMaster);
  const PawnCode C0 = pawnCode(2, 0), C1 = pawnCode(2, 1), C2 = pawnCode(2, 2), C3 = pawnCode(2, 3);
  for (PawnCode p : {C0, C1, C2}) b.place(p, kLastTrackIndex);
  b.place(C3, 10);  // square 36
  b.place(A1, 37);
  b.place(A0, 36);
  ASSERT_TRUE(play(b, A0, 1).jointFormed);  // seat 0's joint on square 37, in front of C3
  for (int roll = 1; roll <= 6; ++roll) EXPECT_FALSE(b.canMove(C3, roll)) << roll;
  EXPECT_FALSE(b.stuckBehindLock(2));
  EXPECT_FALSE(b.canMove(C0, 1)) << "the column stays locked";
  b.sendToYard(A0);  // the joint is gone: C3 walks on, and the lock still holds
  EXPECT_TRUE(b.canMove(C3, 3));
  EXPECT_FALSE(b.canMove(C0, 1));
}

TEST(BotScore, Table) {
  LudoBoard b(kClassic);
  b.place(A1, 10);
  b.place(A2, kHomeIndex - 4);
  b.place(A3, 3);  // 3 + 5 = 8: onto a star
  b.place(B0, seat1At(16));
  EXPECT_EQ(moveScore(b, A0, 6), 300);
  EXPECT_EQ(moveScore(b, A0, 5), 0);
  EXPECT_EQ(moveScore(b, A2, 4), 1000);
  EXPECT_EQ(moveScore(b, A3, 5), 400);
  EXPECT_EQ(moveScore(b, A3, 6), 0);
  EXPECT_EQ(moveScore(b, A1, 6), 500);  // onto B0
  b.place(A2, 12);
  EXPECT_EQ(moveScore(b, A1, 2), 700);  // onto its own pawn
  b.place(A3, 8);
  EXPECT_EQ(moveScore(b, A3, 1), -100);
}

TEST(BotScore, QuickWithOpenHomeRatesEveryBoardPawn500) {
  LudoBoard b(kQuick);
  b.setCanEnterHome(0, true);
  b.place(A1, kHomeIndex - 2);
  EXPECT_EQ(moveScore(b, A1, 2), 500);
  EXPECT_EQ(moveScore(b, A0, 6), 300);
}

TEST(BotScore, TiesGoToTheEarlierPawnAndSixTakesAPawnOut) {
  LudoBoard b(kClassic);
  b.place(A1, 9);
  b.place(A2, 14);
  const PawnCode two[] = {A1, A2};
  EXPECT_EQ(chooseBotPawn(b, two, 3), A1);
  const PawnCode withYard[] = {A0, A1, A2};
  EXPECT_EQ(chooseBotPawn(b, withYard, 6), A0);
  b.place(A3, 20);  // A2 + 6 lands on own pawn
  const PawnCode all[] = {A0, A1, A2, A3};
  EXPECT_EQ(chooseBotPawn(b, all, 6), A2);
}

TEST(Decision, ThirdSixIsNotPlayed) {
  LudoBoard b(kClassic);
  b.place(A0, 10);
  MoveDecision d1 = decideMove(b, 0, 6, 0);
  EXPECT_TRUE(d1.nextShotPossible);
  EXPECT_EQ(d1.sixStepsCount, 1);
  MoveDecision d3 = decideMove(b, 0, 6, 2);
  EXPECT_TRUE(d3.thirdSix);
  EXPECT_FALSE(d3.nextShotPossible);
  EXPECT_EQ(d3.kind, MoveDecision::Kind::EndTurn);
  EXPECT_TRUE(d3.movable.empty());
  MoveDecision five = decideMove(b, 0, 5, 1);
  EXPECT_EQ(five.sixStepsCount, 0);
  EXPECT_FALSE(five.nextShotPossible);
}

TEST(Decision, SingleMoversAndJointsMoveByThemselves) {
  LudoBoard b(kMaster);
  EXPECT_EQ(decideMove(b, 0, 3, 0).kind, MoveDecision::Kind::EndTurn);
  b.place(A2, 10);
  MoveDecision one = decideMove(b, 0, 3, 0);
  EXPECT_EQ(one.kind, MoveDecision::Kind::AutoMove);
  EXPECT_EQ(one.autoPawn, A2);
  b.place(A3, 6);
  play(b, A3, 4);  // joint A3 (main) + A2
  MoveDecision joint = decideMove(b, 0, 4, 0);
  EXPECT_EQ(joint.kind, MoveDecision::Kind::AutoMove);
  EXPECT_EQ(joint.autoPawn, A2);
  MoveDecision choose = decideMove(b, 0, 6, 0);  // yard pawns too
  EXPECT_EQ(choose.kind, MoveDecision::Kind::Choose);
  EXPECT_EQ(choose.movable.size(), 4u);
}

struct TurnCase {
  int current;
  std::vector<bool> active;
  int next;
};
class TurnOrder : public testing::TestWithParam<TurnCase> {};
TEST_P(TurnOrder, SkipsFinishedAndDeparted) {
  const TurnCase& c = GetParam();
  std::vector<char> flags(c.active.begin(), c.active.end());
  bool arr[4];
  for (size_t i = 0; i < c.active.size(); ++i) arr[i] = c.active[i];
  EXPECT_EQ(nextActivePlayer(c.current, std::span<const bool>(arr, c.active.size())), c.next);
}
INSTANTIATE_TEST_SUITE_P(Table, TurnOrder,
                         testing::Values(TurnCase{0, {true, true, true, true}, 1},
                                         TurnCase{3, {true, true, true, true}, 0},
                                         TurnCase{0, {true, false, false, true}, 3},
                                         TurnCase{2, {false, true, true, false}, 1},
                                         TurnCase{1, {true, true}, 0},
                                         TurnCase{0, {true, false}, 0}));

TEST(Prizes, ByPlayerCount) {
  EXPECT_EQ(prizesFor(2, 500).first, 1000);
  EXPECT_EQ(prizesFor(2, 500).second, 0);
  EXPECT_EQ(prizesFor(3, 500).first, 1000);
  EXPECT_EQ(prizesFor(3, 500).second, 500);
  EXPECT_EQ(prizesFor(4, 500).first, 1500);
  EXPECT_EQ(prizesFor(4, 500).second, 500);
}

TEST(Hash, EqualForTheSameBoardSeenFromAnotherSeat) {
  // Player 0 at seat 0 and player 1 at seat 2 here; turned by two seats on the other device.
  LudoBoard here(kClassic), there(kClassic);
  here.place(pawnCode(0, 1), 12);
  here.place(pawnCode(2, 3), 30);
  there.place(pawnCode(2, 1), 12);
  there.place(pawnCode(0, 3), 30);
  EXPECT_EQ(here.hash({0, -1, 1, -1}), there.hash({1, -1, 0, -1}));
  there.place(pawnCode(0, 3), 31);
  EXPECT_NE(here.hash({0, -1, 1, -1}), there.hash({1, -1, 0, -1}));
}
