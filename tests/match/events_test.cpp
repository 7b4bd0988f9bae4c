// The match's room events on a receiving device: checks, holding an early event until its
// turn, dropping late and repeated ones, and a player who leaves.
#include <cctype>

#include "game/config/static_strings.h"
#include "game/match/match_hooks.h"
#include "tests/match/match_fixture.h"

using namespace zx;
using namespace zx::rules;
using zx::testing::MatchDevice;

namespace {
constexpr uint8_t kDiceRoll = 50, kPawnMove = 51, kNextTurn = 172, kFinished = 178, kChat = 175;
}

TEST(Events, RaisedOnTheWireFormat) {
  MatchDevice m(1, "ME");
  m.start({"RIVAL"}, 0, MyGameMode::Classic);
  m.board().place(pawnCode(0, 3), 10);
  {
    DeviceScope scope(m.device);
    m.myDice().RollDice();
  }
  ASSERT_EQ(m.room->count(kDiceRoll), 1);
  const auto& roll = std::get<std::string>(m.room->raised.back().content);
  EXPECT_EQ(roll.substr(1), ";0");
  const int value = roll[0] - '0';
  m.runtime.advance(0.6);
  if (value == 6) {  // a choice between pawn 3 and the yard
    DeviceScope scope(m.device);
    m.ludo().Pawns[0][3]->button->press();
  }
  ASSERT_EQ(m.room->raised.back().code, kPawnMove);
  EXPECT_EQ(std::get<std::string>(m.room->raised.back().content), "3;0;" + std::to_string(value));
}

// Malformed, out-of-range or misattributed events change nothing.
namespace {
struct BadCase {
  uint8_t code;
  EventContent content;
  std::string from;
};
std::string contentText(const EventContent& c) {
  if (const auto* s = std::get_if<std::string>(&c)) return "\"" + *s + "\"";
  if (const auto* i = std::get_if<int32_t>(&c)) return "int " + std::to_string(*i);
  return "nothing";
}
void PrintTo(const BadCase& c, std::ostream* os) {
  *os << "code " << int{c.code} << " with " << contentText(c.content) << " from " << c.from;
}
// "DiceRoll_7x1_FromRIVAL": the code's name, the content with ";" as "x" and "-" as "minus".
std::string badCaseName(const ::testing::TestParamInfo<BadCase>& info) {
  const auto& c = info.param;
  std::string name = c.code == kDiceRoll   ? "DiceRoll"
                     : c.code == kPawnMove ? "PawnMove"
                     : c.code == kNextTurn ? "NextTurn"
                                           : "Finished";
  std::string content = contentText(c.content);
  name += "_";
  for (char ch : content) {
    if (std::isalnum(static_cast<unsigned char>(ch)))
      name += ch;
    else if (ch == ';')
      name += 'x';
    else if (ch == '-')
      name += "minus";
    else if (ch == ' ')
      name += '_';
  }
  return name + "_From" + c.from;
}
}  // namespace
class BadEvent : public ::testing::TestWithParam<BadCase> {};
TEST_P(BadEvent, IsDropped) {
  MatchDevice m(1, "ME");
  m.start({"RIVAL"}, 1, MyGameMode::Classic);  // RIVAL (index 1) moves first
  auto& gui = m.gui();
  auto& [code, content, from] = GetParam();
  m.deliver(code, content, from);
  m.runtime.advance(1.0);
  auto* rivalDice = gui.diceOf(1);
  EXPECT_EQ(rivalDice->steps, 0);
  EXPECT_EQ(gui.currentPlayerIndex, 1);
  // The queue is not blocked: a good throw still shows.
  m.deliver(kDiceRoll, std::string("3;1"), "RIVAL");
  m.runtime.advance(0.7);
  EXPECT_EQ(rivalDice->steps, 3);
}
INSTANTIATE_TEST_SUITE_P(
    Table, BadEvent,
    ::testing::Values(BadCase{kDiceRoll, EventContent{std::string("7;1")}, std::string("RIVAL")},
                      BadCase{kDiceRoll, EventContent{std::string("0;1")}, std::string("RIVAL")},
                      BadCase{kDiceRoll, EventContent{std::string("3;2")}, std::string("RIVAL")},
                      BadCase{kDiceRoll, EventContent{std::string("3;0")}, std::string("RIVAL")},
                      BadCase{kDiceRoll, EventContent{std::string("3")}, std::string("RIVAL")},
                      BadCase{kDiceRoll, EventContent{std::string("3;1;1")}, std::string("RIVAL")},
                      BadCase{kDiceRoll, EventContent{std::string("x;1")}, std::string("RIVAL")},
                      BadCase{kDiceRoll, EventContent{std::string("03;1")}, std::string("RIVAL")},
                      BadCase{kDiceRoll, EventContent{std::string("-3;1")}, std::string("RIVAL")},
                      BadCase{kDiceRoll, EventContent{int32_t{3}}, std::string("RIVAL")},
                      BadCase{kDiceRoll, EventContent{std::monostate{}}, std::string("RIVAL")},
                      BadCase{kDiceRoll, EventContent{std::string("3;1")}, std::string("STRANGER")},
                      BadCase{kPawnMove, EventContent{std::string("4;1;6")}, std::string("RIVAL")},
                      BadCase{kPawnMove, EventContent{std::string("0;1;6")}, std::string("RIVAL")},
                      BadCase{kNextTurn, EventContent{std::string("1")}, std::string("RIVAL")},
                      BadCase{kNextTurn, EventContent{int32_t{7}}, std::string("RIVAL")},
                      BadCase{kNextTurn, EventContent{int32_t{-1}}, std::string("RIVAL")},
                      BadCase{kNextTurn, EventContent{int32_t{0}}, std::string("RIVAL")},
                      BadCase{kFinished, EventContent{std::string("ME")}, std::string("RIVAL")},
                      BadCase{kFinished, EventContent{std::string("NOBODY")},
                              std::string("RIVAL")}),
    badCaseName);

TEST(Events, AMoveTheBoardRefusesIsDropped) {
  MatchDevice m(1, "ME");
  m.start({"RIVAL"}, 1, MyGameMode::Classic);
  m.deliver(kDiceRoll, std::string("3;1"), "RIVAL");
  m.runtime.advance(0.7);
  m.deliver(kPawnMove, std::string("0;1;3"), "RIVAL");  // a yard pawn cannot move a 3
  m.runtime.advance(1.0);
  EXPECT_FALSE(m.board().pawn(pawnCode(2, 0)).isOnBoard);
}

TEST(Events, ARemoteMoveAndTurnEnd) {
  MatchDevice m(1, "ME");
  m.start({"RIVAL"}, 1, MyGameMode::Classic);
  auto& gui = m.gui();
  m.deliver(kDiceRoll, std::string("6;1"), "RIVAL");
  m.deliver(kPawnMove, std::string("2;1;6"), "RIVAL");  // arrives while the die still rolls: held
  m.runtime.advance(0.2);
  EXPECT_FALSE(m.board().pawn(pawnCode(2, 2)).isOnBoard);
  m.runtime.advance(0.9);
  EXPECT_TRUE(m.board().pawn(pawnCode(2, 2)).isOnBoard);
  m.deliver(kNextTurn, int32_t{1}, "RIVAL");
  m.runtime.step();
  EXPECT_EQ(gui.currentPlayerIndex, gui.myIndex);
  EXPECT_TRUE(m.canThrow());
  const size_t turns = gui.turnHashes.size();
  m.deliver(kNextTurn, int32_t{1}, "RIVAL");  // repeated: the turn has moved on
  m.runtime.advance(0.5);
  EXPECT_EQ(gui.currentPlayerIndex, gui.myIndex);
  EXPECT_EQ(gui.turnHashes.size(), turns);
}

// A tampered sender: a move in a turn without its own throw, reusing the last turn's six.
TEST(Events, AMoveWithoutAThrowOfItsTurnIsDropped) {
  MatchDevice m(1, "ME");
  m.start({"RIVAL"}, 1, MyGameMode::Classic);
  m.board().place(pawnCode(2, 0), 10);
  m.board().place(pawnCode(2, 1), 20);
  m.deliver(kDiceRoll, std::string("6;1"),
            "RIVAL");  // two pawns to choose from; the timer runs out
  m.runtime.advance(0.7);
  m.deliver(kNextTurn, int32_t{1}, "RIVAL");
  m.runtime.step();
  ASSERT_EQ(m.gui().currentPlayerIndex, 0);
  {
    DeviceScope scope(m.device);
    m.gui().SendFinishTurn();
  }
  ASSERT_EQ(m.gui().currentPlayerIndex, 1);
  m.deliver(kPawnMove, std::string("0;1;6"), "RIVAL");
  m.runtime.advance(2);
  EXPECT_EQ(m.board().pawn(pawnCode(2, 0)).currentPosition, 10);
  // Their real throw of this turn still counts.
  m.deliver(kDiceRoll, std::string("4;1"), "RIVAL");
  m.runtime.advance(0.7);
  m.deliver(kPawnMove, std::string("0;1;4"), "RIVAL");
  m.runtime.advance(2);
  EXPECT_EQ(m.board().pawn(pawnCode(2, 0)).currentPosition, 14);
}

// A tampered sender moving on a third six in a row, which the rules do not play.
TEST(Events, AMoveOnTheThirdSixIsDropped) {
  MatchDevice m(1, "ME");
  m.start({"RIVAL"}, 1, MyGameMode::Classic);
  m.board().place(pawnCode(2, 0), 10);
  m.board().place(pawnCode(2, 1), 30);
  for (const char* move : {"0;1;6", "0;1;6", "1;1;6"}) {
    m.deliver(kDiceRoll, std::string("6;1"), "RIVAL");
    m.runtime.advance(0.7);
    m.deliver(kPawnMove, std::string(move), "RIVAL");
    m.runtime.advance(2);
  }
  EXPECT_EQ(m.board().pawn(pawnCode(2, 0)).currentPosition, 22);
  EXPECT_EQ(m.board().pawn(pawnCode(2, 1)).currentPosition, 30);
}

TEST(Events, AnEventBeforeItsTurnWaitsForIt) {
  // ME(0) -> RIVAL(1) -> _BOT0(2) -> zed(3): zed throws as soon as the bot's turn ended on
  // zed's phone; here the bot is still playing.
  MatchDevice m(1, "ME");
  m.start({"RIVAL", "_BOT0", "zed"}, 1, MyGameMode::Classic);
  auto& gui = m.gui();
  m.deliver(kNextTurn, int32_t{1}, "RIVAL");
  m.runtime.step();
  ASSERT_EQ(gui.currentPlayerIndex, 2);
  m.deliver(kDiceRoll, std::string("5;3"), "zed");
  m.runtime.step();
  EXPECT_EQ(gui.diceOf(3)->steps, 0) << "held while the bot plays";
  ASSERT_TRUE(m.runtime.runUntil([&] { return gui.currentPlayerIndex == 3; }, 60));
  m.runtime.advance(0.7);
  EXPECT_EQ(gui.diceOf(3)->steps, 5);
}

TEST(Events, ALeaverIsRemovedWhenTheirTurnComes) {
  MatchDevice m(1, "ME");
  m.start({"RIVAL", "_BOT0", "zed"}, 1, MyGameMode::Classic);
  auto& gui = m.gui();
  m.board().place(pawnCode(3, 0), 20);  // zed's pawn
  m.deliver(kNextTurn, int32_t{1}, "RIVAL");
  m.runtime.step();
  {
    DeviceScope scope(m.device);
    m.room->memberLeaves("zed");  // during the bot's turn
  }
  EXPECT_TRUE(m.board().pawn(pawnCode(3, 0)).isOnBoard) << "the board waits for zed's turn";
  EXPECT_TRUE(gui.ActivePlayers[3]->Active);
  ASSERT_TRUE(m.runtime.runUntil([&] { return !gui.ActivePlayers[3]->Active; }, 60));
  EXPECT_FALSE(m.board().pawn(pawnCode(3, 0)).isOnBoard);
  EXPECT_TRUE(gui.ActivePlayers[3]->leftRoomObject->activeSelf());
  EXPECT_EQ(gui.currentPlayerIndex, gui.myIndex) << "zed's turn is skipped";
  EXPECT_EQ(gui.ActivePlayersInRoom, 3);
}

// RIVAL's phone stopped while loading the match: their ReadyToPlay never comes, then the
// room reports them gone. The others start without them and skip their turn.
TEST(Events, APlayerLeavingBeforeTheirReadyDoesNotHoldTheStart) {
  MatchDevice m(1, "ME");
  m.gm().readyPlayersCount -= 1;  // start() counts every human's ReadyToPlay: take RIVAL's back
  m.start({"RIVAL", "_BOT0", "zed"}, 1, MyGameMode::Classic);
  auto& gui = m.gui();
  ASSERT_FALSE(gui.AllPlayersReady);
  {
    DeviceScope scope(m.device);
    m.room->memberLeaves("RIVAL");
  }
  ASSERT_TRUE(m.runtime.runUntil([&] { return gui.AllPlayersReady; }, 5));
  EXPECT_FALSE(gui.ActivePlayers[1]->Active);
  EXPECT_EQ(gui.currentPlayerIndex, 2) << "RIVAL's turn is skipped";
  EXPECT_EQ(gui.ActivePlayersInRoom, 3);
  EXPECT_FALSE(gui.FinishWindowActive);
  // A second report of the same departure changes nothing.
  gui.onMemberLeft({2, "RIVAL"});
  EXPECT_EQ(gui.ActivePlayersInRoom, 3);
}

TEST(Events, TheLastOpponentLeavingEndsTheMatch) {
  MatchDevice m(1, "ME");
  m.start({"RIVAL"}, 0, MyGameMode::Classic);
  {
    DeviceScope scope(m.device);
    m.room->memberLeaves("RIVAL");
  }
  ASSERT_TRUE(m.runtime.runUntil([&] { return m.gui().FinishWindowActive; }, 60));
  EXPECT_EQ(m.gui().playersFinished.front()->id, "ME");
}

TEST(Events, ChatFromItsSenderShowsOnTheirSeat) {
  MatchDevice m(1, "ME");
  m.start({"RIVAL"}, 0, MyGameMode::Classic);
  auto& seat = *m.gui().playerObjects[1];
  m.deliver(kChat, std::string("Hello;RIVAL"), "RIVAL");
  EXPECT_EQ(seat.ChatBubbleText->get<Text>()->text, "Hello");
  m.deliver(kChat, std::string("Spoof;ME"), "RIVAL");
  EXPECT_EQ(m.gui().playerObjects[0]->ChatBubbleText->get<Text>()->text, "");
}

// Every phrase of every pack reaches the other devices, ";D" of the "Emoticons" included.
TEST(Events, EveryPackPhraseReachesTheSendersBubble) {
  MatchDevice m(1, "ME");
  m.start({"RIVAL"}, 0, MyGameMode::Classic);
  auto& seat = *m.gui().playerObjects[1];
  std::vector<std::string> phrases(StaticStrings::chatMessages.begin(),
                                   StaticStrings::chatMessages.end());
  for (const auto& pack : StaticStrings::chatMessagesExtended)
    phrases.insert(phrases.end(), pack.begin(), pack.end());
  for (const std::string& phrase : phrases) {
    m.deliver(kChat, rules::encode(rules::ChatText{phrase, "RIVAL"}), "RIVAL");
    EXPECT_EQ(seat.ChatBubbleText->get<Text>()->text, phrase);
  }
}

// Another player's bubble hides by itself, like the sender's own; a newer one starts its time
// again.
TEST(Events, AnotherPlayersBubbleHidesAfterItsFewSeconds) {
  MatchDevice m(1, "ME");
  m.start({"RIVAL"}, 0, MyGameMode::Classic);
  SceneObject* bubble = m.gui().playerObjects[1]->ChatBubble.get();
  ASSERT_NE(bubble, nullptr);
  m.deliver(kChat, std::string("Well played;RIVAL"), "RIVAL");
  EXPECT_TRUE(bubble->activeSelf());
  m.runtime.advance(2.0);
  m.deliver(kChat, std::string("Hi;RIVAL"), "RIVAL");
  m.runtime.advance(2.0);
  EXPECT_TRUE(bubble->activeSelf()) << "the newer message keeps it up";
  m.runtime.advance(1.5);
  EXPECT_FALSE(bubble->activeSelf());
}

TEST(Events, FinishedGameOfTheMoverIsRecorded) {
  MatchDevice m(1, "ME");
  m.start({"RIVAL", "_BOT0", "zed"}, 1, MyGameMode::Classic);
  auto& gui = m.gui();
  m.deliver(kFinished, std::string("RIVAL"), "RIVAL");
  m.runtime.step();
  EXPECT_TRUE(gui.ActivePlayers[1]->finished);
  // The finisher's turn end is still taken.
  m.deliver(kNextTurn, int32_t{1}, "RIVAL");
  m.runtime.step();
  EXPECT_EQ(gui.currentPlayerIndex, 2);
}

// The places a device shows and reports hold every player: the loser of a two-player table
// lists itself after the winner, as the winner's device does.
TEST(Events, TheFinalPlacesListEveryPlayerOnTheLosersDeviceToo) {
  MatchDevice m(1, "ME");
  m.start({"RIVAL"}, 1, MyGameMode::Classic);  // "ME" sorts before "RIVAL"
  auto& gui = m.gui();
  m.deliver(kFinished, std::string("RIVAL"), "RIVAL");
  m.runtime.step();
  ASSERT_TRUE(gui.matchOver());
  EXPECT_EQ(gui.finalPlaces(), (std::vector<std::string>{"RIVAL", "ME"}));
}

TEST(Events, TheFinalPlacesPutThoseStillInBeforeThoseWhoLeft) {
  MatchDevice m(1, "ME");
  m.start({"RIVAL", "_BOT0", "zed"}, 1, MyGameMode::Classic);
  auto& gui = m.gui();
  m.deliver(kFinished, std::string("zed"), "zed");
  m.runtime.step();
  {
    DeviceScope scope(m.device);
    gui.setPlayerDisconnected(gui.GetPlayerPosition("RIVAL"));
  }
  const auto places = gui.finalPlaces();
  ASSERT_EQ(places.size(), 4u);
  EXPECT_EQ(places.front(), "zed");
  EXPECT_EQ(places.back(), "RIVAL");
}

TEST(Events, PawnRemoveSendsTheOwnersPawnHome) {
  MatchDevice m(1, "ME");
  m.start({"RIVAL"}, 1, MyGameMode::Classic);
  m.board().place(pawnCode(2, 3), 12);
  m.deliver(52, std::string("1;3"), "RIVAL");
  EXPECT_FALSE(m.board().pawn(pawnCode(2, 3)).isOnBoard);
  EXPECT_EQ(m.board().square(m.board().squareOf(2, 12)).count, 0);
}

TEST(Events, TheLastOtherPlayerLeavingWhileAnotherFinishedEndsTheMatch) {
  // ME has finished; zed leaves during RIVAL's turn, then RIVAL finishes: zed's turn never
  // comes, and nobody is left to play, so the match ends at once.
  MatchDevice m(1, "ME");
  m.start({"RIVAL", "zed"}, 1, MyGameMode::Quick);  // ME(0) RIVAL(1) zed(2)
  auto& gui = m.gui();
  {
    DeviceScope scope(m.device);
    gui.SetFinishGame("ME", true);
    m.room->memberLeaves("zed");
  }
  m.deliver(kFinished, std::string("RIVAL"), "RIVAL");
  m.runtime.step();
  EXPECT_TRUE(gui.FinishWindowActive);
}

TEST(Events, AddFriendReachesOnlyItsTargetAndOnlyWhenRequestsAreOn) {
  MatchDevice m(1, "ME");
  m.start({"RIVAL", "_BOT0", "zed"}, 0, MyGameMode::Classic);
  std::vector<std::string> shown;
  {
    DeviceScope scope(m.device);
    m.gui().SetFinishGame("ME", true);  // done playing: a request shows at once
    MatchHooks::instance().showInvitation = [&](const std::string& id, const std::string& name) {
      shown.push_back(id + "/" + name);
    };
  }
  m.deliver(177, std::string("RIVAL;Rita;zed"), "RIVAL");  // for someone else
  m.deliver(177, std::string("zed;Zed;ME"), "RIVAL");      // not the sender it names
  m.deliver(177, std::string("RIVAL;Rita"), "RIVAL");      // a field missing
  EXPECT_TRUE(shown.empty());
  m.deliver(177, std::string("RIVAL;Rita;ME"), "RIVAL");
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], "RIVAL/Rita");
  m.device.prefs().setInt("EnableFriendsRequestes", 1);
  m.deliver(177, std::string("RIVAL;Rita;ME"), "RIVAL");
  EXPECT_EQ(shown.size(), 1u);
}

TEST(Screen, AvatarTapAndFriendRequest) {
  MatchDevice m(1, "ME");
  m.start({"RIVAL", "_BOT0", "zed"}, 0, MyGameMode::Classic);
  auto& gui = m.gui();
  DeviceScope scope(m.device);
  gui.PlayersAvatarsButton[2]->press();  // the bot's seat
  EXPECT_EQ(gui.CurrentPlayerID, "_BOT0");
  EXPECT_TRUE(gui.PlayerInfoWindow->activeSelf());
  gui.AddFriendButtonClick();
  EXPECT_TRUE(gui.addedFriendWindow->activeSelf()) << "a bot 'accepts' at once";
  EXPECT_EQ(m.backend->count("addFriend"), 0);
  m.backend->addPlayer("RIVAL");
  gui.ButtonClick("RIVAL");
  gui.AddFriendButtonClick();
  m.runtime.step();
  EXPECT_EQ(m.backend->count("addFriend"), 1);
  EXPECT_EQ(m.room->count(177), 1);
  EXPECT_EQ(std::get<std::string>(m.room->raised.back().content), "ME;Me;RIVAL");
}

TEST(Screen, ChatButtonTogglesTheWindowAndItsLabel) {
  MatchDevice m;
  m.start({"_BOT0"}, 0, MyGameMode::Classic);
  auto& gui = m.gui();
  auto* label = gui.ChatButton->getInChildren<Text>(true);
  DeviceScope scope(m.device);
  gui.ShowHideChatWindow();
  EXPECT_TRUE(gui.ChatWindow->activeSelf());
  EXPECT_EQ(label->text, "X");
  gui.ShowHideChatWindow();
  EXPECT_FALSE(gui.ChatWindow->activeSelf());
  EXPECT_EQ(label->text, "CHAT");
}

// A modified client or a layout fault makes a pawn tappable that the rules do not allow: the tap
// goes through the same check as a received move, so nothing moves and nothing is raised.
TEST(Events, AnIllegalLocalTapRaisesNothing) {
  MatchDevice m(1, "ME");
  m.start({"RIVAL"}, 0, MyGameMode::Classic);
  m.board().place(pawnCode(0, 0), 10);
  m.board().place(pawnCode(0, 1), 20);
  ASSERT_TRUE(m.throwLocal(4));
  m.runtime.advance(0.6);
  ASSERT_EQ(m.highlighted().size(), 2u);
  const size_t raised = m.room->raised.size();
  auto force = [&](Button* button) {
    DeviceScope scope(m.device);
    button->interactable = true;
    return button->press();
  };
  EXPECT_TRUE(force(m.ludo().Pawns[0][2]->button)) << "the tap reaches the pawn";
  m.runtime.advance(1.0);
  EXPECT_EQ(m.room->raised.size(), raised);
  EXPECT_FALSE(m.board().pawn(pawnCode(0, 2)).isOnBoard);
  EXPECT_TRUE(force(m.myDice().button)) << "a second throw before the move";
  EXPECT_EQ(m.room->raised.size(), raised);
  // The allowed move still goes out.
  {
    DeviceScope scope(m.device);
    m.ludo().Pawns[0][1]->button->press();
  }
  ASSERT_EQ(m.room->raised.size(), raised + 1);
  EXPECT_EQ(std::get<std::string>(m.room->raised.back().content), "1;0;4");
}

TEST(Events, AForcedThrowInAnotherPlayersTurnRaisesNothing) {
  MatchDevice m(1, "ME");
  m.start({"RIVAL"}, 1, MyGameMode::Classic);
  const size_t raised = m.room->raised.size();
  {
    DeviceScope scope(m.device);
    m.myDice().button->interactable = true;
    m.myDice().button->press();
  }
  m.runtime.advance(1.0);
  EXPECT_EQ(m.room->raised.size(), raised);
  EXPECT_EQ(m.state().phase, TurnPhase::Throw);
  EXPECT_EQ(m.gui().currentPlayerIndex, 1);
}

// The last other player ends their turn and leaves while their move still runs here: the turn end
// arrived first, so it is applied first, as on every other device, and only then the departure.
TEST(Events, ADepartureWaitsBehindWhatArrivedBeforeIt) {
  MatchDevice m(1, "ME");
  m.start({"A"}, 0, MyGameMode::Classic);  // A (index 0) moves first
  auto& gui = m.gui();
  m.board().place(pawnCode(2, 0), 10);
  m.deliver(kDiceRoll, std::string("3;0"), "A");
  m.runtime.advance(0.7);
  m.deliver(kPawnMove, std::string("0;0;3"), "A");
  m.deliver(kNextTurn, int32_t{0}, "A");
  const size_t turns = gui.turnHashes.size();
  {
    DeviceScope scope(m.device);
    m.room->memberLeaves("A");
  }
  EXPECT_TRUE(m.board().pawn(pawnCode(2, 0)).isOnBoard) << "nothing changes while the move runs";
  ASSERT_TRUE(m.runtime.runUntil([&] { return gui.FinishWindowActive; }, 10));
  ASSERT_EQ(gui.turnHashes.size(), turns + 1) << "the turn passed before A was removed";
  EXPECT_FALSE(m.board().pawn(pawnCode(2, 0)).isOnBoard);
}

// Finished and watching: B leaves while A, the last one playing, ends a turn that A's device
// passed to B before it heard of the departure. The room told this device of the departure
// first, yet the turn still passes to B before B goes, as on A's device.
TEST(Events, AWatchingDeviceTakesADepartureAtTheLeaversTurn) {
  MatchDevice m(1, "ME");
  m.start({"A", "B"}, 2, MyGameMode::Quick);  // A 0, B 1, ME 2 moves first
  auto& gui = m.gui();
  m.board().setCanEnterHome(0, true);
  m.board().place(pawnCode(0, 0), kHomeIndex - 3);
  ASSERT_TRUE(m.throwLocal(3));
  ASSERT_TRUE(m.runtime.runUntil([&] { return gui.iFinished; }, 5)) << "one pawn home ends Quick";
  m.runtime.advance(1.0);
  ASSERT_EQ(gui.currentPlayerIndex, 0);
  const size_t turns = gui.turnHashes.size();
  {
    DeviceScope scope(m.device);
    m.room->memberLeaves("B");
  }
  m.deliver(kNextTurn, int32_t{0}, "A");
  m.runtime.advance(1.0);
  EXPECT_EQ(gui.turnHashes.size(), turns + 1);
  EXPECT_EQ(gui.currentPlayerIndex, 1) << "B's turn began before B was removed";
  EXPECT_FALSE(gui.ActivePlayers[gui.seatOfPlayer(1)]->Active);
}
