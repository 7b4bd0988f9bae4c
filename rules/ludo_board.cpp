/*
 * Keeps the pawns of a Ludo board and applies its movement, joint, capture and home-lock rules. A
 * move takes three calls: canMove tests a roll, beginMove lifts the pawn off its square and
 * advances its position, and arrive puts it down and settles what happens there. Each pawn's route
 * index and each square's list of pawns describe the same position and must change together,
 * except between beginMove and arrive, when a moving pawn is on no list. The lists are in order of
 * arrival, on which captures, joints and the hash depend.
 */
#include "rules/ludo_board.h"

#include <algorithm>

namespace zx::rules {

// The topology is kept by pointer, so it must outlive the board. There is one list for each square
// id.
LudoBoard::LudoBoard(RuleSet rules, const BoardTopology& topology)
    : rules_(rules), topology_(&topology), squares_(topology.isProtectedPlace.size()) {}

// Tests run from the pawn's own state to the squares ahead and last to the home lock; `test`
// decides whether other seats' joints block and whether a stuck seat may pass the lock.
bool LudoBoard::canMoveWith(PawnCode p, int steps, MoveTest test) const {
  const PawnState& me = pawns_[p];
  if (!me.isOnBoard) return steps == 6;
  const bool joint = inJoint(p);
  // A joint moves on even rolls and each pawn walks half: a 4 takes both two squares on, a 3 is
  // refused.
  if (joint) {
    if (steps % 2 != 0) return false;
    steps /= 2;
  }
  const int seat = seatOf(p);
  const int dest = me.currentPosition + steps;
  // Another seat's joint stops a pawn only for now: it will move on, so it never makes a seat
  // stuck behind its lock.
  const bool othersBlock = test != MoveTest::OwnPosition;
  auto blocks = [&](const SquareState& sq) {
    return sq.count > 1 && inJoint(sq.pawns[0]) && (othersBlock || seatOf(sq.pawns[0]) == seat);
  };
  // A joint may land exactly on an opposing joint; nothing else may.
  if (dest < kRouteLength) {
    // The landing square is judged before the walk, because the loop below includes it and would
    // refuse a joint landing on an opposing one.
    const SquareState& target = squares_[squareOf(seat, dest)];
    if (target.count == 2 && inJoint(target.pawns[0]) &&
        (othersBlock || seatOf(target.pawns[0]) == seat))
      return joint && seatOf(target.pawns[0]) != seat;
  }
  for (int i = 1; i <= steps; ++i) {
    const int at = me.currentPosition + i;
    if (at >= kRouteLength) break;
    if (blocks(squares_[squareOf(seat, at)])) return false;  // a blockade
  }
  // Home needs an exact roll: from index 54 a 2 reaches 56, while a 3 is refused.
  if (me.currentPosition == kHomeIndex || dest > kHomeIndex) return false;
  if (dest <= kLastTrackIndex) return true;
  // A pawn already in the column was let in and goes on.
  if (me.currentPosition > kLastTrackIndex) return true;
  if (!rules_.needToKillOpponentToEnterHome || canEnterHome_[seat]) return true;
  // stuckBehindLock calls back with OwnPosition, for which this line yields false at once; that
  // ends the recursion.
  return test == MoveTest::LockMayOpen && stuckBehindLock(seat);
}

bool LudoBoard::canMove(PawnCode p, int steps) const {
  return canMoveWith(p, steps, MoveTest::LockMayOpen);
}

// Tries every pawn with every roll. One pawn in the yard is enough for false, since a 6 brings it
// out.
bool LudoBoard::stuckBehindLock(int seat) const {
  for (int i = 0; i < kPawnsPerSeat; ++i)
    for (int roll = 1; roll <= 6; ++roll)
      if (canMoveWith(pawnCode(seat, i), roll, MoveTest::OwnPosition)) return false;
  return true;
}

// Does not test the move itself; call canMove first and arrive afterwards. A pawn leaving the yard
// goes to route index 0 and has no square to be removed from.
void LudoBoard::beginMove(PawnCode p, int steps) {
  PawnState& me = pawns_[p];
  if (!me.isOnBoard) {
    me.isOnBoard = true;
    me.currentPosition = 0;
    return;
  }
  // Worked out before any state changes, so that both pawns of a joint advance by the same amount.
  const int walk = effectiveSteps(p, steps);
  const int from = squareOf(seatOf(p), me.currentPosition);
  if (inJoint(p)) {
    PawnState& partner = pawns_[me.pawnInJoint];
    removeFromSquare(from, me.pawnInJoint);
    partner.currentPosition += walk;
  }
  removeFromSquare(from, p);
  me.currentPosition += walk;
}

Arrival LudoBoard::arrive(PawnCode p) {
  Arrival out;
  PawnCode mover = p;
  // The main pawn of a joint handles the arrival of both; its partner lands first.
  if (inJoint(p) && !pawns_[p].mainInJoint) mover = pawns_[p].pawnInJoint;
  const int seat = seatOf(mover);
  if (pawns_[mover].currentPosition < 0) return out;  // sent back while it moved: nothing lands
  const int sqId = squareOf(seat, pawns_[mover].currentPosition);
  out.square = sqId;
  const bool wasJoint = inJoint(mover);
  // With the partner added first, the mover is last in the list, and the loop below can start at
  // the pawn just before it.
  if (wasJoint) addToSquare(sqId, pawns_[mover].pawnInJoint);
  addToSquare(sqId, mover);
  SquareState& sq = squares_[sqId];
  if (!isProtectedPlace(sqId)) {
    // Visit those who stood here before, latest first; a capture changes the list as we go.
    const SquareState before = sq;
    for (int j = before.count - 2; j >= 0; --j) {
      const PawnCode other = before.pawns[j];
      if (other == pawns_[mover].pawnInJoint && wasJoint) continue;
      // Capturing one pawn of a joint also sends its partner away, so a pawn in the snapshot may
      // have left already.
      if (!onSquare(sq, other)) continue;
      if (seatOf(other) == seat) {
        // The pawn that arrives becomes the main one. Pawns already in a joint are left alone, so
        // a joint has two pawns at most.
        if (rules_.canMakeJoint && !inJoint(mover) && !inJoint(other)) {
          pawns_[mover].pawnInJoint = other;
          pawns_[mover].mainInJoint = true;
          pawns_[other].pawnInJoint = mover;
          pawns_[other].mainInJoint = false;
          out.jointFormed = true;
        }
        continue;
      }
      // Where joints are not played, two pawns of one seat sharing a square protect each other; a
      // lone one is captured.
      if (countOwnedBy(sq, seatOf(other)) == 1 || rules_.canMakeJoint) {
        // This capture opens the home column to the mover's seat.
        canEnterHome_[seat] = true;
        for (PawnCode sent : sendToYard(other)) out.captured.push_back(sent);
      }
    }
  } else if (wasJoint) {
    // On a protected square the two pawns stay in the list but go on as single pawns. The partner
    // is read first because release clears the link.
    const PawnCode partner = pawns_[mover].pawnInJoint;
    release(mover);
    release(partner);
    out.jointDissolved = true;
  }
  // Counts the pawns brought home by this arrival, not the seat's total. wasJoint is used because
  // the joint has been dissolved by now.
  if (pawns_[mover].currentPosition == kHomeIndex) out.pawnsHome = wasJoint ? 2 : 1;
  return out;
}

// Returns the pawns sent, p first and then its joint partner. A pawn in mid-move is on no list,
// and removing it then changes nothing.
std::vector<PawnCode> LudoBoard::sendToYard(PawnCode p) {
  std::vector<PawnCode> sent;
  auto one = [&](PawnCode q) {
    PawnState& st = pawns_[q];
    if (st.isOnBoard && st.currentPosition >= 0)
      removeFromSquare(squareOf(seatOf(q), st.currentPosition), q);
    st = PawnState{};
    sent.push_back(q);
  };
  // Read before one(p), which resets the link along with the rest of the state.
  const PawnCode partner = pawns_[p].pawnInJoint;
  one(p);
  if (partner != kNoPawn) one(partner);
  return sent;
}

// Sets a position without the arrival rules: no capture and no new joint. A joint partner of p
// goes to the yard as well, and a negative index leaves p there.
void LudoBoard::place(PawnCode p, int routeIndex) {
  sendToYard(p);
  if (routeIndex < 0) return;
  pawns_[p].isOnBoard = true;
  pawns_[p].currentPosition = routeIndex;
  addToSquare(squareOf(seatOf(p), routeIndex), p);
}

int LudoBoard::rankOnSquare(PawnCode p) const {
  const PawnState& st = pawns_[p];
  if (st.currentPosition < 0) return 0;
  const SquareState& sq = squares_[squareOf(seatOf(p), st.currentPosition)];
  const auto* at = std::find(sq.pawns.begin(), sq.pawns.begin() + sq.count, p);
  return static_cast<int>(at - sq.pawns.begin());
}

// Checks everything on local copies and assigns the members at the end, so a refused state leaves
// the board as it was.
bool LudoBoard::restore(const std::array<PawnState, kPawns>& pawns,
                        const std::array<int, kPawns>& rank,
                        const std::array<bool, kSeats>& canEnterHome) {
  std::vector<SquareState> squares(squares_.size());
  std::vector<std::array<PawnCode, kPawns>> byRank(squares_.size());
  for (auto& slots : byRank) slots.fill(kNoPawn);
  for (int p = 0; p < kPawns; ++p) {
    const PawnState& st = pawns[p];
    if (st.isOnBoard != (st.currentPosition >= 0) || st.currentPosition >= kRouteLength)
      return false;
    // A joint must be mutual, within one seat, on one square, and have exactly one main pawn. The
    // last condition also refuses a pawn that names itself as partner.
    if (st.pawnInJoint != kNoPawn) {
      if (st.pawnInJoint >= kPawns) return false;
      const PawnState& partner = pawns[st.pawnInJoint];
      if (seatOf(st.pawnInJoint) != seatOf(static_cast<PawnCode>(p)) || partner.pawnInJoint != p ||
          partner.mainInJoint == st.mainInJoint || partner.currentPosition != st.currentPosition ||
          st.currentPosition < 0)
        return false;
    } else if (st.mainInJoint) {
      return false;
    }
    if (st.currentPosition < 0) continue;
    const int square = squareOf(seatOf(static_cast<PawnCode>(p)), st.currentPosition);
    // Two pawns with the same rank on a square would leave their order open.
    if (rank[p] < 0 || rank[p] >= kPawns || byRank[square][rank[p]] != kNoPawn) return false;
    byRank[square][rank[p]] = static_cast<PawnCode>(p);
  }
  for (size_t sq = 0; sq < squares.size(); ++sq) {
    for (PawnCode p : byRank[sq])
      if (p != kNoPawn) squares[sq].pawns[squares[sq].count++] = p;
    // Ranks run 0, 1, 2... without a gap, or the order of arrival is not known.
    for (int r = 0; r < squares[sq].count; ++r)
      if (byRank[sq][r] == kNoPawn) return false;
  }
  pawns_ = pawns;
  squares_ = std::move(squares);
  canEnterHome_ = canEnterHome;
  return true;
}

int LudoBoard::pawnsHome(int seat) const {
  int n = 0;
  for (int i = 0; i < kPawnsPerSeat; ++i)
    n += pawns_[pawnCode(seat, i)].currentPosition == kHomeIndex;
  return n;
}

uint64_t LudoBoard::hash(const std::array<int, kSeats>& playerOfSeat) const {
  // FNV-1a over (player, pawn, position, partner, main) in player order, then square order.
  uint64_t h = 1469598103934665603ull;
  auto mix = [&h](uint64_t v) { h = (h ^ v) * 1099511628211ull; };
  std::array<int, kSeats> seatOfPlayer{};
  seatOfPlayer.fill(-1);
  // Seats with a player number outside 0..3 are left out of the hash.
  for (int s = 0; s < kSeats; ++s)
    if (playerOfSeat[s] >= 0 && playerOfSeat[s] < kSeats) seatOfPlayer[playerOfSeat[s]] = s;
  for (int player = 0; player < kSeats; ++player) {
    const int s = seatOfPlayer[player];
    if (s < 0) continue;
    mix(static_cast<uint64_t>(player) << 8 | canEnterHome_[s]);
    for (int i = 0; i < kPawnsPerSeat; ++i) {
      const PawnState& st = pawns_[pawnCode(s, i)];
      const uint64_t partner = st.pawnInJoint == kNoPawn ? 0xff : indexOf(st.pawnInJoint);
      // Adding 1 turns a position of -1 into 0. Position 4 without a partner mixes 5 | 0xff00 =
      // 65285.
      mix(static_cast<uint64_t>(st.currentPosition + 1) | partner << 8 |
          uint64_t(st.mainInJoint) << 16);
      // The order of arrival on the square decides later joints and captures.
      if (st.currentPosition >= 0) {
        const SquareState& sq = squares_[squareOf(s, st.currentPosition)];
        const auto* at = std::find(sq.pawns.begin(), sq.pawns.begin() + sq.count, pawnCode(s, i));
        mix(static_cast<uint64_t>(at - sq.pawns.begin()));
      }
    }
  }
  return h;
}

bool LudoBoard::removeFromSquare(int square, PawnCode p) {
  SquareState& sq = squares_[square];
  auto* end = sq.pawns.begin() + sq.count;
  auto* it = std::find(sq.pawns.begin(), end, p);
  if (it == end) return false;
  // Closes the gap without reordering: removing b from a, b, c leaves a, c.
  std::copy(it + 1, end, it);
  --sq.count;
  return true;
}

void LudoBoard::addToSquare(int square, PawnCode p) {
  SquareState& sq = squares_[square];
  if (sq.count < kPawns) sq.pawns[sq.count++] = p;
}

bool LudoBoard::onSquare(const SquareState& sq, PawnCode p) {
  return std::find(sq.pawns.begin(), sq.pawns.begin() + sq.count, p) != sq.pawns.begin() + sq.count;
}

int LudoBoard::countOwnedBy(const SquareState& sq, int seat) const {
  int n = 0;
  for (int i = 0; i < sq.count; ++i) n += seatOf(sq.pawns[i]) == seat;
  return n;
}

// Clears one side of the link; the caller must release the partner too.
void LudoBoard::release(PawnCode p) {
  pawns_[p].pawnInJoint = kNoPawn;
  pawns_[p].mainInJoint = false;
}

}  // namespace zx::rules
