// Phones that log in as guests and choose a table meet through the server core's rooms on
// virtual time: who meets whom, the waits before bots, private rooms, leavers and host changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "game/online/match_finding_view.h"
#include "game/session/static_game_variables_controller.h"
#include "rules/offered_tables.h"

#include "tests/harness/table_fixture.h"

using namespace zx;
using namespace zx::testing;

namespace {

// One thirtieth of a second, the slack that the time checks below allow for an event seen a frame
// early or late.
constexpr double kFrame = 1.0 / 30;

class Matchmaking : public ::testing::Test, public TableFixture {
 protected:
  // Hands the referee switch on to the table fixture, so that a derived fixture can choose a
  // server that passes room properties through.
  explicit Matchmaking(bool refereed = true) : TableFixture({}, 40, refereed) {}
  // Looks from one side only: p lists other among its opponents. The two phones learn of each
  // other at different moments, so tests that need both ask twice.
  bool seatedWith(const TablePhone& p, const TablePhone& other) {
    const auto& ids = p.gm().opponentsIDs;
    return std::find(ids.begin(), ids.end(), other.id()) != ids.end();
  }
  bool started(const TablePhone& p) { return p.gm().gameSceneStarted; }
  std::vector<std::string> ids(const TablePhone& p) { return p.gm().opponentsIDs; }
};

// Phone a is in its room before the others search, so b finds a room to join. Phone c searches
// before b does, while the 2000 room still has a free seat; only the different stake can keep c
// out of it.
TEST_F(Matchmaking, TheSameKeyMeetsAndAnotherStakeNever) {
  TablePhone& a = addPhone();
  TablePhone& b = addPhone();
  TablePhone& c = addPhone();
  chooseTable(a, MyGameMode::Classic, MyGameType::TwoPlayer, 2000);
  ASSERT_TRUE(runUntil([&] { return a.room().inRoom(); }, 5));
  chooseTable(c, MyGameMode::Classic, MyGameType::TwoPlayer, 500);  // a guest's coins cover both
  chooseTable(b, MyGameMode::Classic, MyGameType::TwoPlayer, 2000);
  ASSERT_TRUE(runUntil([&] { return started(a) && started(b); }, 8));
  EXPECT_TRUE(seatedWith(a, b));
  EXPECT_TRUE(seatedWith(b, a));
  EXPECT_EQ(a.room().roomName(), b.room().roomName());
  // The key is mode, table type and stake written together, and rooms are matched on it as a
  // whole: Classic, TwoPlayer and 2000 give ClassicTwoPlayer2000.
  EXPECT_EQ(a.room().roomProperties().at("m"), "ClassicTwoPlayer2000");
  // The other stake waits alone, in a room of its own key, and gets its bot.
  ASSERT_TRUE(c.room().inRoom());
  EXPECT_NE(c.room().roomName(), a.room().roomName());
  EXPECT_EQ(c.room().roomProperties().at("m"), "ClassicTwoPlayer500");
  EXPECT_FALSE(seatedWith(c, a) || seatedWith(c, b));
  // Same stake, other mode or seat count: also apart.
  TablePhone& d = addPhone();
  TablePhone& e = addPhone();
  // Phones d and e share mode and stake and differ only in seats, so e sitting alone shows that
  // the table type is part of the key as well.
  chooseTable(d, MyGameMode::Quick, MyGameType::TwoPlayer, 2000);
  ASSERT_TRUE(runUntil([&] { return d.room().inRoom(); }, 5));
  chooseTable(e, MyGameMode::Quick, MyGameType::FourPlayer, 2000);
  ASSERT_TRUE(runUntil([&] { return e.room().inRoom(); }, 5));
  EXPECT_NE(d.room().roomName(), e.room().roomName());
  EXPECT_EQ(e.room().memberCount(), 1);
}

// Phones that choose one table in the same frame: the room service's join-or-create seats
// them in full rooms of humans, whatever the order their requests arrive in.
TEST_F(Matchmaking, PlayersWhoSearchAtTheSameInstantMeetWithoutBots) {
  struct Table {
    MyGameType type;
    int seats, players;
  };
  // Six phones at two seats must fill three rooms, and eight at four seats must fill two.
  for (const Table table :
       {Table{MyGameType::TwoPlayer, 2, 6}, Table{MyGameType::FourPlayer, 4, 8}}) {
    const MyGameType type = table.type;
    const int seats = table.seats;
    std::vector<TablePhone*> group;
    // All phones of the group exist before the first one chooses, otherwise the searches would be
    // spread over the time it takes to add them.
    for (int i = 0; i < table.players; ++i) group.push_back(&addPhone());
    for (TablePhone* p : group) chooseTable(*p, MyGameMode::Classic, type, 500);
    // The limit of 20 s is longer than the wait for bots, so reaching the start does not by itself
    // prove a table of humans; the identifiers are checked for that below.
    ASSERT_TRUE(runUntil(
        [&] {
          return std::all_of(group.begin(), group.end(), [&](auto* p) { return started(*p); });
        },
        20))
        << seats << " seats";
    // Counts the phones under each room name. The number of rooms and the size of each are both
    // needed: two-seat rooms holding 2, 2, 1 and 1 would seat all six phones but leave two tables
    // half empty.
    std::map<std::string, int> rooms;
    for (TablePhone* p : group) {
      ++rooms[p->room().roomName()];
      for (const std::string& id : ids(*p))
        EXPECT_EQ(id.find("_BOT"), std::string::npos) << seats << " seats: a bot sat down";
    }
    EXPECT_EQ(static_cast<int>(rooms.size()), table.players / seats) << seats << " seats";
    for (auto& [name, members] : rooms) EXPECT_EQ(members, seats) << name;
  }
}

// The bot is due at 10 + 3 + u seconds after the host joined, with u between 0 and 0.9, hence the
// range from 13.0 to 13.9 widened by the frame slack.
TEST_F(Matchmaking, ALoneTwoSeatHostGetsItsBotAfterTenPlusThreePlusU) {
  TablePhone& a = addPhone();
  chooseTable(a, MyGameMode::Classic, MyGameType::TwoPlayer, 500);
  ASSERT_TRUE(runUntil([&] { return started(a); }, 20));
  const double wait = a.botAt[0] - a.joinedAt;
  EXPECT_GE(wait, 13.0 - kFrame);
  EXPECT_LE(wait, 13.9 + 2 * kFrame);
  // The list has three slots whatever the table size; a two-seat table uses the first, and the
  // others stay empty.
  EXPECT_EQ(ids(a), (std::vector<std::string>{"_BOT0", "", ""}));
  // The full table starts 3 s after the bot sat down.
  EXPECT_NEAR(a.startedAt - a.botAt[0], 3.0, 2 * kFrame);
  EXPECT_EQ(a.gm().opponentsNames[0], "Robo Ada");
}

TEST_F(Matchmaking, AFourSeatTableGetsItsBotsOneSecondApart) {
  TablePhone& a = addPhone();
  chooseTable(a, MyGameMode::Master, MyGameType::FourPlayer, 500);
  ASSERT_TRUE(runUntil([&] { return started(a); }, 25));
  // Each slot adds one second to the same wait: slot 0 falls in 13.0 to 13.9, slot 1 in 14.0 to
  // 14.9 and slot 2 in 15.0 to 15.9.
  for (int i = 0; i < 3; ++i) {
    const double wait = a.botAt[i] - a.joinedAt;
    EXPECT_GE(wait, 13.0 + i - kFrame) << "slot " << i;
    EXPECT_LE(wait, 13.9 + i + 2 * kFrame) << "slot " << i;
  }
  EXPECT_EQ(ids(a), (std::vector<std::string>{"_BOT0", "_BOT1", "_BOT2"}));
  // The lookups inside take no device argument, so they have to run with this phone as the current
  // one.
  on(a, [&] {
    auto* vars = StaticGameVariablesController::find();
    ASSERT_TRUE(vars);
    for (const auto& picture : GameManager::Instance().opponentsAvatars) {
      EXPECT_TRUE(picture);
      EXPECT_NE(picture, vars->avatars.back()) << "the last picture is never a bot's";
    }
  });
}

TEST_F(Matchmaking, AJoinerDuringTheWaitRestartsItAndBothSeatTheSameBots) {
  TablePhone& a = addPhone();
  TablePhone& b = addPhone();
  chooseTable(a, MyGameMode::Classic, MyGameType::FourPlayer, 500);
  ASSERT_TRUE(runUntil([&] { return a.room().inRoom(); }, 5));
  // Seven seconds lie inside the first wait, so a has no bot yet when b arrives and there is still
  // a wait to restart.
  runFor(7);
  chooseTable(b, MyGameMode::Classic, MyGameType::FourPlayer, 500);
  ASSERT_TRUE(runUntil([&] { return started(a) && started(b); }, 30));
  // b took slot 0 on a; a's wait ran again from b's arrival: slot 1 at 10 + 3 + 1 + u.
  ASSERT_EQ(ids(a)[0], b.id());
  const double fromArrival = a.botAt[1] - a.seatedAt[0];
  EXPECT_GE(fromArrival, 14.0 - kFrame);
  EXPECT_LE(fromArrival, 14.9 + 2 * kFrame);
  // Tells a restart from a wait that simply went on: without one, slot 1 would be filled at most
  // 14.9 s after a joined, while 7 + 14 gives at least 21.
  EXPECT_GT(a.botAt[1] - a.joinedAt, 20);
  // b fills its own empty slots on a's 173: the same identifiers, so the same seat order.
  EXPECT_EQ(ids(a), (std::vector<std::string>{b.id(), "_BOT1", "_BOT2"}));
  EXPECT_EQ(ids(b), (std::vector<std::string>{a.id(), "_BOT1", "_BOT2"}));
  // The first seat and the bots' script have to be equal on both phones, since each of them seats
  // the bots itself and would otherwise play a different match.
  EXPECT_EQ(a.gm().firstPlayerInGame, b.gm().firstPlayerInGame);
  EXPECT_EQ(a.gm().botDiceValues, b.gm().botDiceValues);
  EXPECT_EQ(a.gm().botDelays, b.gm().botDelays);
  EXPECT_EQ(a.gm().botDelays.size(), 100u);
}

TEST_F(Matchmaking, APrivateRoomNeverGetsBotsAndItsCodeMayStartWithZero) {
  TablePhone& a = addPhone();
  TablePhone& b = addPhone();
  TablePhone& lobby = addPhone();
  // New codes until one starts with 0 (one in ten does; the seeds make it repeatable).
  std::string code;
  // The empty code does not start with 0, so at least one room is made. With one code in ten
  // starting that way, sixty tries all miss with a chance of about 0.9 to the power 60, or 0.2
  // percent.
  for (int attempt = 0; attempt < 60 && !code.starts_with("0"); ++attempt) {
    if (attempt) {
      on(a, [&] { a.online().LeaveRoom(); });
      // The old room must be gone before a new one is made; otherwise the next wait for inRoom
      // would be met at once by the room being left, and its old code read again.
      ASSERT_TRUE(runUntil([&] { return !a.room().inRoom(); }, 5));
    }
    createPrivate(a, 2000);
    ASSERT_TRUE(runUntil([&] { return a.room().inRoom(); }, 5));
    code = a.room().roomName();
    // The length is checked on the text because a code handled as a number would lose its leading
    // zero and come out with seven digits.
    ASSERT_EQ(code.size(), 8u);
    ASSERT_TRUE(std::all_of(code.begin(), code.end(), ::isdigit)) << code;
  }
  ASSERT_TRUE(code.starts_with("0")) << code;
  EXPECT_EQ(a.gm().privateRoomID, code);
  // Out of the lobby's list, whatever its members.
  on(lobby, [&] { lobby.room().joinLobby(); });
  runFor(1);
  for (const RoomInfo& r : lobby.room().roomList()) EXPECT_NE(r.name, code);

  // No stake is given with the code, so the 2000 expected on b below can only have come from the
  // room.
  joinByCode(b, code);
  ASSERT_TRUE(runUntil([&] { return seatedWith(a, b) && seatedWith(b, a); }, 5));
  EXPECT_EQ(b.gm().payoutCoins, 2000);
  // Forty seconds is about three times the longest wait for a first bot in a public room, so empty
  // slots here mean that no bot is coming.
  runFor(40);
  EXPECT_FALSE(started(a));
  EXPECT_EQ(ids(a), (std::vector<std::string>{b.id(), "", ""}));
  EXPECT_EQ(ids(b), (std::vector<std::string>{a.id(), "", ""}));
  // The creator's start button starts both, after the start delay.
  const double pressed = now();
  on(a, [&] { a.screen()->StartGamePrivate(); });
  ASSERT_TRUE(runUntil([&] { return started(a) && started(b); }, 5));
  EXPECT_NEAR(a.startedAt - pressed, 3, 2 * kFrame);
}

TEST_F(Matchmaking, ALeaverFreesTheSlotForTheNextArrival) {
  TablePhone& a = addPhone();
  TablePhone& b = addPhone();
  TablePhone& c = addPhone();
  TablePhone& d = addPhone();
  // The phones enter one after another, which fixes the slots on a: b takes 0 and c takes 1.
  for (TablePhone* p : {&a, &b, &c}) {
    chooseTable(*p, MyGameMode::Quick, MyGameType::FourPlayer, 500);
    ASSERT_TRUE(runUntil([&] { return p->room().inRoom(); }, 5));
  }
  ASSERT_TRUE(runUntil([&] { return seatedWith(a, b) && seatedWith(a, c); }, 5));
  EXPECT_EQ(ids(a), (std::vector<std::string>{b.id(), c.id(), ""}));
  // Both arrivals count once their profiles are read.
  ASSERT_TRUE(runUntil([&] { return a.gm().currentPlayersCount == 3; }, 5));
  on(b, [&] { b.screen()->CancelWaitingForPlayer(); });
  ASSERT_TRUE(runUntil([&] { return !seatedWith(a, b); }, 5));
  EXPECT_EQ(a.gm().currentPlayersCount, 2);
  EXPECT_EQ(b.gm().currentPlayersCount, 0);  // b's room state is gone with the room
  // Slots do not move up when someone leaves: c stays in 1, and the hole at 0 is the first one
  // offered, so d lands in front of c.
  on(a, [&] { EXPECT_EQ(a.online().GetFirstFreeSlot(), 0); });
  chooseTable(d, MyGameMode::Quick, MyGameType::FourPlayer, 500);
  ASSERT_TRUE(runUntil([&] { return seatedWith(a, d); }, 5));
  EXPECT_EQ(ids(a), (std::vector<std::string>{d.id(), c.id(), ""}));
}

TEST_F(Matchmaking, TheHostLeavingAPrivateRoomShowsTheFailedToJoinWindow) {
  TablePhone& a = addPhone();
  TablePhone& b = addPhone();
  createPrivate(a, 500);
  ASSERT_TRUE(runUntil([&] { return a.room().inRoom(); }, 5));
  joinByCode(b, a.room().roomName());
  ASSERT_TRUE(runUntil([&] { return seatedWith(b, a); }, 5));
  SceneObject* window = nullptr;
  on(b, [&] {
    // The test supplies the window itself, hidden, so that its becoming active can only be the
    // screen's answer to the host leaving.
    window = &b.device->scene().create("FailedToJoinRoomWindow");
    window->setActive(false);
    b.screen()->FailedToJoinRoomWindow = window;
  });
  // In a private room the host's departure ends the room for the guest too, whereas in a public
  // one the guest takes over as host, as the next test shows.
  on(a, [&] { a.online().LeaveRoom(); });
  ASSERT_TRUE(runUntil([&] { return window->activeSelf(); }, 5));
  EXPECT_TRUE(runUntil([&] { return !b.room().inRoom(); }, 5));
  EXPECT_FALSE(started(b));
}

TEST_F(Matchmaking, ANewHostOfAPublicRoomRestartsTheWaitForBots) {
  TablePhone& a = addPhone();
  TablePhone& b = addPhone();
  chooseTable(a, MyGameMode::Classic, MyGameType::FourPlayer, 500);
  ASSERT_TRUE(runUntil([&] { return a.room().inRoom(); }, 5));
  chooseTable(b, MyGameMode::Classic, MyGameType::FourPlayer, 500);
  ASSERT_TRUE(runUntil([&] { return seatedWith(b, a); }, 5));
  // Puts five seconds between b's arrival and the host change, enough to tell the two possible
  // starting points of the wait apart.
  runFor(5);
  on(a, [&] { a.online().LeaveRoom(); });
  ASSERT_TRUE(runUntil([&] { return b.room().isHost(); }, 5));
  const double hostFrom = now();
  EXPECT_TRUE(runUntil([&] { return ids(b)[0].empty(); }, 1));
  ASSERT_TRUE(runUntil([&] { return started(b); }, 25));
  // Slot 0 (a's) is free again and gets the first bot, 13 + u s after the host change.
  EXPECT_EQ(ids(b), (std::vector<std::string>{"_BOT0", "_BOT1", "_BOT2"}));
  // A wait still counted from b's arrival would bring the bot about 8 + u s after the change, so
  // the lower bound of 13 catches a missing restart. The upper bound has more slack because
  // hostFrom is read only once b is seen to be host.
  EXPECT_GE(b.botAt[0] - hostFrom, 13.0 - kFrame);
  EXPECT_LE(b.botAt[0] - hostFrom, 13.9 + 0.2);
}

TEST_F(Matchmaking, ALostConnectionWhileSearchingChargesNothing) {
  TablePhone& a = addPhone();
  const int coins = a.gm().myPlayerData.GetCoins();
  chooseTable(a, MyGameMode::Classic, MyGameType::TwoPlayer, 500);
  ASSERT_TRUE(runUntil([&] { return a.room().inRoom(); }, 5));
  cut(a);
  // Outlasts the longest wait for the bot and the start delay, 13.9 + 3 = 16.9 s, so a search that
  // had survived the cut would have started a match by now.
  runFor(20);
  EXPECT_FALSE(started(a));
  EXPECT_FALSE(a.room().inRoom());
  // The stake must still be in the purse, since no match began.
  EXPECT_EQ(a.gm().myPlayerData.GetCoins(), coins);
  EXPECT_EQ(a.gm().currentPlayersCount, 0);
}

TEST_F(Matchmaking, ARepeatedReadyReportCountsOnce) {
  TablePhone& a = addPhone();
  TablePhone& b = addPhone();
  chooseTable(a, MyGameMode::Classic, MyGameType::FourPlayer, 500);
  ASSERT_TRUE(runUntil([&] { return a.room().inRoom(); }, 5));
  chooseTable(b, MyGameMode::Classic, MyGameType::FourPlayer, 500);
  ASSERT_TRUE(runUntil([&] { return seatedWith(a, b) && seatedWith(b, a); }, 5));
  on(b, [&] {
    // Five reports in one frame from one member. Counting each of them on top of the host's own
    // would give 6 instead of 2.
    for (int i = 0; i < 5; ++i) b.room().raiseEvent(toInt(EnumRoom::ReadyToPlay), int32_t{0});
  });
  runFor(1);
  EXPECT_EQ(a.gm().readyPlayersCount, 2);
}

TEST_F(Matchmaking, StartEventsFromAMemberWhoIsNotTheHostAreIgnored) {
  TablePhone& a = addPhone();
  TablePhone& b = addPhone();
  chooseTable(a, MyGameMode::Classic, MyGameType::FourPlayer, 500);
  ASSERT_TRUE(runUntil([&] { return a.room().inRoom(); }, 5));
  chooseTable(b, MyGameMode::Classic, MyGameType::FourPlayer, 500);
  ASSERT_TRUE(runUntil([&] { return seatedWith(a, b) && seatedWith(b, a); }, 5));
  // Phone a made the room, so b is a plain member, and each of these three events is one that only
  // the host may send.
  on(b, [&] {
    b.room().raiseEvent(toInt(EnumRoom::StartWithBots), std::monostate{});
    b.room().raiseEvent(toInt(EnumRoom::StartGame), std::monostate{});
    b.room().raiseEvent(toInt(EnumRoom::BeginPrivateGame), std::monostate{});
  });
  // Two seconds are far short of the host's own wait of 13 s or more, so a bot in a's slots now
  // could only have come from b's events.
  runFor(2);
  EXPECT_FALSE(started(a));
  EXPECT_EQ(ids(a), (std::vector<std::string>{b.id(), "", ""}));
  // The host's own wait still brings the bots to both.
  ASSERT_TRUE(runUntil([&] { return started(a) && started(b); }, 25));
  EXPECT_EQ(ids(b), (std::vector<std::string>{a.id(), "_BOT1", "_BOT2"}));
}

TEST_F(Matchmaking, CancelLeavesAfterThreeSecondsOnlyWhenAlone) {
  TablePhone& a = addPhone();
  TablePhone& b = addPhone();
  chooseTable(a, MyGameMode::Classic, MyGameType::FourPlayer, 500);
  ASSERT_TRUE(runUntil([&] { return a.room().inRoom(); }, 5));
  on(a, [&] { a.screen()->cancelMatching(); });
  // Stops just before the three seconds are over, and the next step allows one more second:
  // together they place the leaving between 2.8 and 3.8 s after the cancel.
  runFor(2.8);
  EXPECT_TRUE(a.room().inRoom());
  ASSERT_TRUE(runUntil([&] { return !a.room().inRoom(); }, 1));
  EXPECT_FALSE(a.online().matchmaking());
  // The timeout is shortened to 0.2 for as long as the phone sits in a matchmaking room, as
  // checked further down, and must be back at 300 once it has left.
  EXPECT_NEAR(a.room().backgroundTimeout(), 300.0, 1e-3);
  // With another member in, the player stays and may cancel again.
  chooseTable(a, MyGameMode::Classic, MyGameType::FourPlayer, 500);
  ASSERT_TRUE(runUntil([&] { return a.room().inRoom(); }, 5));
  EXPECT_NEAR(a.room().backgroundTimeout(), 0.2, 1e-3);
  chooseTable(b, MyGameMode::Classic, MyGameType::FourPlayer, 500);
  ASSERT_TRUE(runUntil([&] { return seatedWith(a, b); }, 5));
  SceneObject* cancel = nullptr;
  // The button is made by the test, so that its state can be followed: hidden at once by the
  // cancel, and shown again when b turns out not to be alone and stays.
  on(b, [&] {
    cancel = &b.device->scene().create("CancelGameButton");
    b.screen()->cancelGameButton = cancel;
    b.screen()->cancelMatching();
  });
  EXPECT_FALSE(cancel->activeSelf());
  // Just past the three seconds after which a lone player would have been taken out.
  runFor(3.2);
  EXPECT_TRUE(b.room().inRoom());
  EXPECT_TRUE(cancel->activeSelf());
}

TEST_F(Matchmaking, TheScreenShowsTheWaitForBotsAndSharesTheCode) {
  TablePhone& a = addPhone();
  chooseTable(a, MyGameMode::Classic, MyGameType::TwoPlayer, 500);
  ASSERT_TRUE(runUntil([&] { return a.room().inRoom(); }, 5));
  runFor(4);
  online::MatchFindingProgress p;
  on(a, [&] { p = a.screen()->progress(); });
  EXPECT_TRUE(p.searching && p.inRoom && p.isHost);
  EXPECT_EQ(p.seated, 1);
  EXPECT_EQ(p.required, 2);
  // Four of the thirteen seconds are gone, 13 - 4 = 9.
  EXPECT_NEAR(p.secondsUntilBots, 9, 0.2);

  TablePhone& b = addPhone();
  createPrivate(b, 500);
  ASSERT_TRUE(runUntil([&] { return b.room().inRoom(); }, 5));
  on(b, [&] { b.screen()->ShareCode(); });
  ASSERT_EQ(b.share->shared.size(), 1u);
  EXPECT_EQ(b.share->shared[0].chooserTitle, "Share via");
  // The code stands between a space and a blank line, so searching with both around it proves that
  // the whole code is in the text and nothing is joined to it.
  EXPECT_NE(b.share->shared[0].text.find(" " + b.room().roomName() + "\n\n"), std::string::npos);
  on(b, [&] { p = b.screen()->progress(); });
  EXPECT_TRUE(p.privateRoom);
  // A negative time means that no bots are due, which is the rule for a private room.
  EXPECT_LT(p.botsAt, 0);
  EXPECT_EQ(p.roomCode, b.room().roomName());
}

TEST_F(Matchmaking, ThePublicRoomCarriesTheKeyTheBotScriptAndTheFirstSeat) {
  TablePhone& a = addPhone();
  chooseTable(a, MyGameMode::Quick, MyGameType::FourPlayer, 2000);
  ASSERT_TRUE(runUntil([&] { return a.room().inRoom(); }, 5));
  const RoomProperties& props = a.room().roomProperties();
  EXPECT_EQ(props.at("m"), "QuickFourPlayer2000");
  // Seats count from 0, so a four-seat table allows 0 to 3; the host must also have taken over the
  // same number that it published.
  const int fp = std::stoi(props.at("fp"));
  EXPECT_TRUE(fp >= 0 && fp < 4) << fp;
  EXPECT_EQ(a.gm().firstPlayerInGame, fp);
  // The server deals the bots' throws during the match: no die value ahead, ";", then 100
  // pauses of 2.0 to 2.5 s written with a decimal point.
  const std::string& bt = props.at("bt");
  ASSERT_EQ(bt.find(';'), 0u) << bt;
  const std::string pauses = bt.substr(1);
  // A hundred values have 99 commas between them. Together with the hundred points below this
  // rules out a decimal comma: a pause written as 2,0 would add a comma, lose a point and be read
  // as two values.
  EXPECT_EQ(std::count(pauses.begin(), pauses.end(), ','), 99);
  EXPECT_EQ(std::count(pauses.begin(), pauses.end(), '.'), 100);
  EXPECT_TRUE(a.gm().botDiceValues.empty());
  EXPECT_EQ(a.gm().botDelays.size(), 100u);
  for (float d : a.gm().botDelays) EXPECT_TRUE(d >= 2.0f && d <= 2.5f) << d;
}

// Profiles that the game did not write: no login type, no name, a picture index out of range.
TEST_F(Matchmaking, AnOpponentWithAnUnreadableProfileStillJoinsWithTheFallbacks) {
  // Each profile breaks something different: nothing at all, a picture index too high, an empty
  // name with a negative index, and an index that is not a number. A usable name is kept even when
  // the picture is not.
  struct Case {
    std::map<std::string, std::string> profile;
    const char* name;
  };
  const Case cases[] = {
      {{}, "Guest857643"},
      {{{"PlayerName", "Zed"}, {"AvatarIndex", "999"}}, "Zed"},
      {{{"LoggedType", "Guest"}, {"PlayerName", ""}, {"AvatarIndex", "-2"}}, "Guest857643"},
      {{{"LoggedType", "Facebook"}, {"PlayerName", "Fay"}, {"AvatarIndex", "fb"}}, "Fay"},
  };
  // A table of its own for each case, within a guest's coins: rooms left behind by earlier
  // cases stay apart.
  const MyGameMode modes[] = {MyGameMode::Classic, MyGameMode::Quick};
  std::size_t table = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The mode must be read before the next line advances table. The four cases then give Classic
    // with the first and second stake, followed by Quick with the first and second stake.
    const MyGameMode mode = modes[table / 2];
    const auto stake = static_cast<int>(rules::kTableStakes[table++ % 2]);
    TablePhone& host = addPhone();
    TablePhone& raw = addRawPhone(c.profile);
    chooseTable(host, mode, MyGameType::TwoPlayer, stake);
    ASSERT_TRUE(runUntil([&] { return host.room().inRoom(); }, 5));
    // This phone joins through the room service with nothing but the key, so the host has only the
    // raw profile to go by.
    on(raw, [&] {
      raw.room().joinRandomRoom(
          {{"m", std::string(toString(mode)) + "TwoPlayer" + std::to_string(stake)}});
    });
    ASSERT_TRUE(runUntil([&] { return started(host); }, 8));
    EXPECT_EQ(ids(host)[0], raw.id());
    EXPECT_EQ(host.gm().opponentsNames[0], c.name);
    on(host, [&] {
      auto* vars = StaticGameVariablesController::find();
      ASSERT_TRUE(vars && !vars->avatars.empty());
      // Missing, too high, negative and non-numeric indexes all end at the first picture.
      EXPECT_EQ(GameManager::Instance().opponentsAvatars[0], vars->avatars[0]);
    });
  }
}

// A server that does not referee passes the host's script and first seat on as they are (a
// refereeing one replaces the script with its own): the joiners' own checks are what is left.
class UnrefereedMatchmaking : public Matchmaking {
 protected:
  // The server leaves the room's script and first seat untouched, so the malformed values set by
  // the test do reach the joiner.
  UnrefereedMatchmaking() : Matchmaking(false) {}
};

TEST_F(UnrefereedMatchmaking, AMalformedBotScriptOrFirstSeatMakesTheJoinerLeave) {
  // One fault per case: a throw of 9, which no die shows; a decimal comma, which splits 2,0 into
  // two pauses; then first seats 2 and -1, outside the seats 0 and 1 of this table, and a number
  // with a letter after it.
  const RoomProperties cases[] = {
      {{"bt", "1,2,9;2.0,2.0,2.0"}, {"fp", "0"}}, {{"bt", "1,2;2,0,2.5"}, {"fp", "1"}},
      {{"bt", "1,2;2.0,2.5"}, {"fp", "2"}},       {{"bt", "1,2;2.0,2.5"}, {"fp", "-1"}},
      {{"bt", "1,2;2.0,2.5"}, {"fp", "1x"}},
  };
  TablePhone& raw = addRawPhone({});
  TablePhone& b = addPhone();
  SceneObject* window = nullptr;
  std::size_t table = 0;
  for (const RoomProperties& props : cases) {
    SCOPED_TRACE(props.at("bt") + " / " + props.at("fp"));
    // Every case takes the next stake, so b's search cannot match a room of an earlier case. The
    // index runs from 0 to 4, so the table of stakes must hold at least five.
    const auto stake = static_cast<int>(rules::kTableStakes[table++]);
    const std::string key = "ClassicTwoPlayer" + std::to_string(stake);
    on(raw, [&] {
      if (raw.room().inRoom()) raw.room().leaveRoom();
    });
    // Leaving takes a while, and a new room can be created only when the phone is out of the old
    // one and its connection is ready again.
    ASSERT_TRUE(
        runUntil([&] { return raw.room().isConnectedAndReady() && !raw.room().inRoom(); }, 5));
    on(raw, [&] {
      RoomOptions options;
      options.maxMembers = 2;
      // Publishing m lets the search by key find this room; without it b would not meet the
      // malformed properties.
      options.lobbyProperties = {"m"};
      options.properties = props;
      options.properties["m"] = key;
      raw.room().createRoom("", options);
    });
    ASSERT_TRUE(runUntil([&] { return raw.room().inRoom(); }, 5));
    chooseTable(b, MyGameMode::Classic, MyGameType::TwoPlayer, stake);
    on(b, [&] {
      // A new hidden window for each case, so that one left open by the case before cannot satisfy
      // the wait below.
      window = &b.device->scene().create("FailedToJoinRoomWindow");
      window->setActive(false);
      b.screen()->FailedToJoinRoomWindow = window;
    });
    // joinedAt shows that b really got into the room and was turned away by its own check; the
    // window alone could also mean that no room was found.
    ASSERT_TRUE(runUntil([&] { return b.joinedAt >= 0 && window->activeSelf(); }, 5));
    EXPECT_TRUE(runUntil([&] { return !b.room().inRoom(); }, 5));
    EXPECT_TRUE(runUntil([&] { return raw.room().memberCount() == 1; }, 5));
    EXPECT_FALSE(b.online().matchmaking());
    // Back to the value for not joined, so that the next case has to prove its own join.
    b.joinedAt = -1;
  }
}

// Once the table is full, host and guest read the same line and neither counts down to bots.
TEST_F(Matchmaking, BothPhonesOfAFullTableSayTheSameUntilTheMatchStarts) {
  TablePhone& host = addPhone();
  TablePhone& guest = addPhone();
  chooseTable(host, MyGameMode::Classic, MyGameType::TwoPlayer, 500);
  ASSERT_TRUE(runUntil([&] { return host.room().inRoom(); }, 10));
  // Leaves the host alone long enough for its wait for bots to be running, so there is a countdown
  // that must vanish when the guest fills the table.
  runFor(2);
  chooseTable(guest, MyGameMode::Classic, MyGameType::TwoPlayer, 500);
  auto view = [](const TablePhone& p) -> const online::MatchFindingView& {
    return *p.device->scene().find("MatchPlayersCanvas")->get<online::MatchFindingView>();
  };
  auto full = [](const TablePhone& p) { return p.gm().currentPlayersCount >= 2; };
  int framesCompared = 0;
  ASSERT_TRUE(runUntil(
      [&] {
        // Ends the comparison as soon as either phone has started, since the two may change
        // screens in different frames.
        if (started(host) || started(guest)) return true;
        // Both phones must know that the table is full: the news reaches them at different
        // moments, and until then their lines may rightly differ.
        if (full(host) && full(guest)) {
          ++framesCompared;
          EXPECT_EQ(view(host).status(), view(guest).status());
          EXPECT_EQ(view(guest).countdownSeconds(), -1) << view(guest).status();
          EXPECT_EQ(view(host).countdownSeconds(), -1) << view(host).status();
        }
        return false;
      },
      20));
  // Without a lower limit the test would pass even if no frame had been compared. A start delay of
  // 3 s gives about 90 frames at thirty a second, so 30 leaves room for the guest's profile to
  // arrive late.
  EXPECT_GT(framesCompared, 30) << "the start takes a few seconds";
  EXPECT_TRUE(seatedWith(host, guest));
}

}  // namespace
