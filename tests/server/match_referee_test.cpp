// The referee follows a room's match with the devices' rules and refuses what they refuse.
#include "server/core/match_referee.h"

#include <gtest/gtest.h>

#include <deque>

#include "tests/support/honest_match.h"

namespace zx::server {
namespace {

using namespace rules;

// start() passes no dice seed, so in matches made this way the players throw their own dice
// through DiceRoll. When seats is larger than the member list, bots fill the rest.
struct Table {
  std::map<std::string, std::string> props;
  std::vector<std::string> members;
  int seats = 2;

  std::unique_ptr<MatchReferee> start() const {
    return MatchReferee::start(RefereeRoom{"room", members, props, seats}, "match-1");
  }
};

// The members are listed out of id order on purpose. The referee sorts players by id, so AAAA is
// player 0 and BBBB player 1, though BBBB stands first in the room.
Table twoHumans() {
  return Table{
      {{"m", "ClassicTwoPlayer500"}, {"fp", "0"}, {"bt", "6,3,5;2.0,2.1"}}, {"BBBB", "AAAA"}, 2};
}

// Plays the honest match through the referee; the number of refusals.
int playThrough(MatchReferee& ref, zx::testing::HonestMatch& honest) {
  int refused = 0;
  // The bound keeps a match that never ends from hanging the test. Reaching it is not reported, so
  // callers check over() afterwards.
  for (int guard = 0; guard < 20000; ++guard) {
    auto step = honest.next();
    if (!step) break;
    // step->player is an index into the id-sorted players(), not into the room's member list. A
    // refusal adds one and the play goes on, so the result counts all refusals and not just the
    // first.
    refused += ref.admit(ref.players()[step->player], step->code, step->content).has_value();
  }
  return refused;
}

TEST(MatchReferee, RoomsWithoutATableAreNotRefereed) {
  Table t = twoHumans();
  t.props.erase("m");
  EXPECT_EQ(t.start(), nullptr);
  t.props["m"] = "NoSuchTable";
  EXPECT_EQ(t.start(), nullptr);
  // A private room needs no table name: "pc" alone is enough, and its number becomes the stake the
  // settlement reports.
  t.props["pc"] = "2000";
  t.props.erase("m");
  auto privateRoom = t.start();
  ASSERT_NE(privateRoom, nullptr);
  EXPECT_EQ(privateRoom->settlement().stake, 2000);
}

TEST(MatchReferee, SeatsBotsAfterTheHumansAndSortsPlayersByIdAsTheDevicesDo) {
  Table t{{{"m", "QuickFourPlayer10000"}}, {"ZZ01", "AA02"}, 4};
  auto ref = t.start();
  ASSERT_NE(ref, nullptr);
  // Plain string order puts the bots last here, because an underscore sorts after the digits and
  // capital letters of the human ids.
  EXPECT_EQ(ref->players(), (PlayerIds{"AA02", "ZZ01", "_BOT1", "_BOT2"}));
  EXPECT_TRUE(ref->state().board.rules().quick);
  // The settlement keeps the humans in the order the room lists them, unlike players(), so an
  // index from one must not be used in the other.
  EXPECT_EQ(ref->settlement().humans, (std::vector<std::string>{"ZZ01", "AA02"}));
}

TEST(MatchReferee, AThrowOutOfTurnAndARefusedMoveAreRefusedAndChangeNothing) {
  auto ref = twoHumans().start();
  ASSERT_NE(ref, nullptr);
  // The hash stands for the whole state: taken before the refused events and compared after them,
  // it shows that none of them left a trace.
  const uint64_t before = ref->state().hash();
  // AAAA (player 0) moves first: BBBB's six is out of turn.
  EXPECT_EQ(ref->admit("BBBB", code(EventCode::DiceRoll), std::string("6;1")),
            Refusal::NotYourTurn);
  // A throw's text is the value, then the player's index. "6;0" names player 0, whose turn it is,
  // so only the sender is wrong; "6;1" above names its own sender and fails on the turn instead.
  EXPECT_EQ(ref->admit("BBBB", code(EventCode::DiceRoll), std::string("6;0")),
            Refusal::NotTheSender)
      << "nor may one throw for another";
  EXPECT_EQ(ref->admit("CCCC", code(EventCode::DiceRoll), std::string("6;0")), Refusal::NoSeat);
  EXPECT_EQ(ref->admit("AAAA", code(EventCode::DiceRoll), std::string("7;0")), Refusal::Malformed);
  EXPECT_EQ(ref->state().hash(), before);
  // The same sender and form as the refused "7;0", now with a value a die can show, so it is
  // accepted and uses up the throw.
  EXPECT_EQ(ref->admit("AAAA", code(EventCode::DiceRoll), std::string("3;0")), std::nullopt);
  // A 3 moves nobody out of the yard: the turn only ends.
  EXPECT_EQ(ref->admit("AAAA", code(EventCode::PawnMove), std::string("0;0;3")),
            Refusal::NoThrowToMove);
  EXPECT_EQ(ref->admit("AAAA", code(EventCode::PawnRemove), std::string("0;0")),
            Refusal::NoDeviceRemovesPawns);
  EXPECT_EQ(ref->admit("AAAA", code(EventCode::FinishedGame), std::string("AAAA")),
            Refusal::NotFinished)
      << "a finish the board has not seen";
  // The content is the index of the player whose turn ends, not of the one who comes next: 0 is
  // sent and player 1 becomes current.
  EXPECT_EQ(ref->admit("AAAA", code(EventCode::NextPlayerTurn), std::int32_t{0}), std::nullopt);
  EXPECT_EQ(ref->state().currentPlayer, 1);
  EXPECT_EQ(ref->admit("AAAA", code(EventCode::SendChatMessage), std::string("Hi;AAAA")),
            std::nullopt)
      << "chat is no turn command";
  // Four refusals before the accepted throw and three after it make 7. The accepted throw, turn
  // end and chat message add nothing.
  EXPECT_EQ(ref->refused(), 7u);
}

TEST(MatchReferee, HonestMatchesPassWholeAndEndWithThePlacesTheBoardSaw) {
  struct Case {
    const char* property;  // "m" names a public table, "pc" a private one's stake
    const char* key;
    std::vector<std::string> humans;
    int seats;
  };
  const Case cases[] = {
      {"m", "ClassicTwoPlayer500", {"BBBB", "AAAA"}, 2},
      {"m", "MasterFourPlayer2000", {"BBBB", "AAAA", "CCCC", "DDDD"}, 4},
      {"m", "QuickFourPlayer500", {"BBBB"}, 4},
      {"pc", "500", {"BBBB", "AAAA", "CCCC"}, 3},
  };
  // Four tables with three seeds each make twelve matches. Since "fp" is seed % 2, seeds 1 and 3
  // set it to 1 and seed 2 sets it to 0.
  for (const auto& c : cases)
    for (uint64_t seed : {1u, 2u, 3u}) {
      Table t{
          {{c.property, c.key}, {"fp", std::to_string(seed % 2)}, {"bt", "6,2,4,1,5,3;2.0,2.2"}},
          c.humans,
          c.seats};
      auto ref = t.start();
      ASSERT_NE(ref, nullptr) << c.key;
      zx::testing::HonestMatch honest(ref->state(), ref->players(), seed);
      EXPECT_EQ(playThrough(*ref, honest), 0) << c.key << " seed " << seed;
      // Zero refusals alone would also come from a match cut short by the guard in playThrough, so
      // the end is checked separately.
      ASSERT_TRUE(ref->over()) << c.key << " seed " << seed;
      EXPECT_EQ(ref->state().hash(), honest.state().hash());
      // Bots take places too: the quick table with one human still has four.
      EXPECT_EQ(ref->settlement().byPlace.size(), static_cast<size_t>(c.seats)) << c.key;
    }
}

TEST(MatchReferee, ARecordStopsAtItsBoundYetReplaysAsFarAsItGoes) {
  const Table t = twoHumans();
  RefereeRoom room{"room", t.members, t.props, t.seats};
  room.mostRecordedEvents = 60;
  auto ref = MatchReferee::start(room, "match-1");
  ASSERT_NE(ref, nullptr);
  zx::testing::HonestMatch honest(ref->state(), ref->players(), 7);
  ASSERT_EQ(playThrough(*ref, honest), 0);
  ASSERT_TRUE(ref->over());
  const MatchRecord& record = ref->record();
  EXPECT_TRUE(record.cut);
  EXPECT_EQ(record.events.size(), 60u);
  EXPECT_EQ(record.places.size(), 2u) << "the places are the whole match's";
  // Turn hashes go on being collected after the events stop at the bound. turnsAtCut tells how
  // many of them the recorded events can account for.
  EXPECT_GT(record.turnHashes.size(), record.turnsAtCut);

  std::string why;
  auto parsed = parseMatchRecord(toJsonText(record), why);
  ASSERT_TRUE(parsed) << why;
  EXPECT_TRUE(parsed->cut);
  // The text form carries only the hashes up to the cut, so a replay of the 60 events has no later
  // hash to miss.
  EXPECT_EQ(parsed->turnHashes.size(), record.turnsAtCut);
  const auto report = replayRecord(*parsed);
  // The message after << is evaluated only when the expectation fails, so front() is not called on
  // an empty list.
  EXPECT_TRUE(report.disagreements.empty()) << report.disagreements.front();
  EXPECT_EQ(report.places, record.places);

  // Flipping one bit of a hash in the middle shows that the replay compares the turns one by one
  // and would not pass on the final places alone.
  parsed->turnHashes[parsed->turnHashes.size() / 2] ^= 1;
  EXPECT_FALSE(replayRecord(*parsed).disagreements.empty());
}

TEST(MatchReferee, ALeaverIsRemovedWhenTheirTurnComesAndTheLastOneLeftWins) {
  auto ref = twoHumans().start();
  ASSERT_NE(ref, nullptr);
  ref->memberLeft("BBBB");
  ASSERT_TRUE(ref->over()) << "one player is left to play";
  // The leaver gets no place, so the list is shorter than the number of seats.
  EXPECT_EQ(ref->settlement().byPlace, (std::vector<std::string>{"AAAA"}));
}

TEST(MatchReferee, AfterTheEndThrowsAndOthersFinishesAreRefusedTheLastPlayerPlaysOn) {
  auto ref = twoHumans().start();
  ASSERT_NE(ref, nullptr);
  ref->memberLeft("BBBB");
  ASSERT_TRUE(ref->over());
  const int a = ref->indexOfPlayer("AAAA");
  const std::string self = std::to_string(a);
  EXPECT_EQ(ref->admit("AAAA", code(EventCode::DiceRoll), "6;" + self), Refusal::MatchOver)
      << "a throw";
  // A removal's text begins with the player. During play the same event is refused as
  // NoDeviceRemovesPawns, so the end of the match is checked before that rule.
  EXPECT_EQ(ref->admit("AAAA", code(EventCode::PawnRemove), self + ";0"), Refusal::MatchOver)
      << "a removal";
  // A device that took the departure later than the referee still needs these to reach its end.
  EXPECT_EQ(ref->admit("AAAA", code(EventCode::PawnMove), self + ";0;6"), std::nullopt) << "a move";
  EXPECT_EQ(ref->admit("AAAA", code(EventCode::NextPlayerTurn), std::int32_t{a}), std::nullopt);
  EXPECT_EQ(ref->admit("BBBB", code(EventCode::NextPlayerTurn), std::int32_t{1 - a}),
            Refusal::MatchOver)
      << "the leaver has no place to play on for";
  EXPECT_EQ(ref->admit("AAAA", code(EventCode::FinishedGame), std::string("BBBB")),
            Refusal::NotTheSender)
      << "another's finish";
  // The finish is accepted once and remembered, so the same event sent again is refused as
  // FinishAnnounced.
  EXPECT_EQ(ref->admit("AAAA", code(EventCode::FinishedGame), std::string("AAAA")), std::nullopt);
  EXPECT_EQ(ref->admit("AAAA", code(EventCode::FinishedGame), std::string("AAAA")),
            Refusal::FinishAnnounced)
      << "twice";
  EXPECT_EQ(ref->admit("AAAA", code(EventCode::SendChatMessage), "gg"), std::nullopt)
      << "chat goes on";
}

}  // namespace
}  // namespace zx::server

namespace zx::server {
namespace {

// A table with server dice as the room service makes it: the bots' pauses and the seed's hash.
std::map<std::string, std::string> dealtTable(const char* key, const rules::DiceSeed& seed,
                                              int firstSeat) {
  // Only the hash of the seed goes into the room's properties. The tests hand the seed itself to
  // MatchReferee::start as a separate argument.
  return {{"m", key},
          {"fp", std::to_string(firstSeat)},
          {"bt", rules::formatBotScript(seed.botPauses())},
          {"sh", seed.hashHex()}};
}

TEST(MatchReferee, ABotsThrowIsDealtOnceItsTurnHasComeAndEveryDeviceIsReady) {
  rules::DiceSeed seed;
  seed.bytes[0] = 7;
  // AAAA, BBBB, _BOT1, _BOT2 by id: seat 2 is the first bot's.
  auto ref = MatchReferee::start(
      RefereeRoom{"room", {"BBBB", "AAAA"}, dealtTable("ClassicFourPlayer500", seed, 2), 4}, "m",
      seed);
  ASSERT_NE(ref, nullptr);
  EXPECT_TRUE(ref->takeBotThrows().empty()) << "no device has its match screen yet";
  ASSERT_FALSE(ref->admit("AAAA", code(EventCode::ReadyToPlay), std::int32_t{0}));
  EXPECT_TRUE(ref->takeBotThrows().empty()) << "BBBB's device is not ready";
  EXPECT_EQ(ref->state().currentPlayer, 2);
  ref->memberLeft("BBBB");  // a device gone is waited for no longer
  const auto dealt = ref->takeBotThrows();
  ASSERT_FALSE(dealt.empty());
  // Bots and humans draw from one series: the k-th throw of the match is throwValue(k), whoever
  // makes it. After n bot throws the human's throw below is therefore throwValue(n).
  for (std::size_t k = 0; k < dealt.size(); ++k) {
    EXPECT_GE(dealt[k].player, 2) << "only bots' throws come unasked";
    EXPECT_EQ(dealt[k].value, seed.throwValue(k));
  }
  // Dealt up to the first human's turn, not beyond; the human's own throw is next in line.
  EXPECT_FALSE(ref->state().isBot[ref->state().currentPlayer]);
  const std::string& human = ref->players()[ref->state().currentPlayer];
  auto own = ref->dealThrow(human);
  ASSERT_TRUE(std::holds_alternative<rules::DiceRoll>(own));
  EXPECT_EQ(std::get<rules::DiceRoll>(own).value, seed.throwValue(dealt.size()));
  // The human has thrown but not ended the turn, so no bot is due yet.
  EXPECT_TRUE(ref->takeBotThrows().empty());
}

TEST(MatchReferee, DealtThrowsFollowTheSeedAndEndWhereTheDevicesEnd) {
  for (std::uint64_t k = 0; k < 200; ++k) {
    rules::DiceSeed seed;
    seed.bytes[0] = static_cast<std::uint8_t>(k);
    seed.bytes[1] = static_cast<std::uint8_t>(k >> 8);
    const auto props = dealtTable("QuickFourPlayer500", seed, 0);
    auto ref = MatchReferee::start(RefereeRoom{"room", {"BBBB", "AAAA"}, props, 4}, "m", seed);
    // This second referee has no seed and is fed no events. It only supplies the starting state
    // and players for the devices' side of the match.
    auto mirrorRef = MatchReferee::start(RefereeRoom{"room", {"BBBB", "AAAA"}, props, 4}, "m");
    zx::testing::HonestMatch honest(mirrorRef->state(), mirrorRef->players(), k, true);
    for (const char* id : {"AAAA", "BBBB"})
      ASSERT_FALSE(ref->admit(id, code(EventCode::ReadyToPlay), std::int32_t{0}));
    // The referee deals bots' throws as soon as they are due, perhaps several at once, while the
    // devices' side takes them one step at a time. The queue holds them in order between the two.
    std::deque<rules::DiceRoll> botThrows;
    auto collect = [&] {
      for (const auto& roll : ref->takeBotThrows()) botThrows.push_back(roll);
    };
    collect();
    // Counts bot and human throws together in playing order, which is the index into the seed's
    // series.
    std::uint64_t throws = 0;
    for (int guard = 0; guard < 20000; ++guard) {
      auto step = honest.next();
      if (!step) break;
      // Throws dealt before the end may still be played on the devices after it.
      if (!step->botThrow) {
        ASSERT_FALSE(ref->over()) << "seed " << k << " ended before the devices, step " << guard;
      }
      if (step->botThrow) {
        ASSERT_FALSE(botThrows.empty()) << "seed " << k << ": a bot's throw is due, none dealt";
        EXPECT_EQ(botThrows.front().player, step->player);
        EXPECT_EQ(botThrows.front().value, seed.throwValue(throws++));
        ASSERT_TRUE(honest.dealt(botThrows.front().value));
        botThrows.pop_front();
        continue;
      }
      const std::string& sender = ref->players()[step->player];
      if (step->code == rules::code(rules::EventCode::ThrowRequest)) {
        auto dealt = ref->dealThrow(sender);
        ASSERT_TRUE(std::holds_alternative<rules::DiceRoll>(dealt))
            << std::get<rules::Refusal>(dealt);
        EXPECT_EQ(std::get<rules::DiceRoll>(dealt).value, seed.throwValue(throws++));
        ASSERT_TRUE(honest.dealt(std::get<rules::DiceRoll>(dealt).value));
      } else {
        ASSERT_FALSE(ref->admit(sender, step->code, step->content));
      }
      // Any accepted event may have brought a bot's turn, so the queue is refilled before the next
      // step can ask for a throw.
      collect();
    }
    EXPECT_TRUE(botThrows.empty()) << k << ": dealt beyond the end";
    EXPECT_TRUE(ref->over()) << k;
    // Its record replays to the same hashes and places, and the seed checks out; one throw
    // changed fails.
    ref->revealSeed();
    MatchRecord record = ref->record();
    ASSERT_TRUE(record.over);
    ASSERT_EQ(record.places.size(), 4u);
    ASSERT_FALSE(record.seed.empty());
    std::string why;
    auto parsed = parseMatchRecord(toJsonText(record), why);
    ASSERT_TRUE(parsed) << why;
    const auto report = replayRecord(*parsed);
    EXPECT_TRUE(report.disagreements.empty()) << report.disagreements.front();
    EXPECT_TRUE(report.seedChecked);
    EXPECT_EQ(report.turnHashes, record.turnHashes);
    EXPECT_EQ(report.places, record.places);
    for (auto& e : parsed->events)
      if (e.dealt) {
        auto& text = std::get<std::string>(e.content);
        // Moves the first dealt throw to the next face, with 6 going round to 1: '3' becomes '4',
        // and '6' gives 6 % 6 = 0 and so '1'. The value stays a legal throw but differs from the
        // seed's.
        text[0] = static_cast<char>('1' + (text[0] - '0') % 6);
        break;
      }
    EXPECT_FALSE(replayRecord(*parsed).disagreements.empty());
  }
}

TEST(MatchReferee, ThrowsAskedAndTurnsPassedForTheAwayAreRefusedByName) {
  auto plain = twoHumans().start();
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(std::get<rules::Refusal>(plain->dealThrow("AAAA")), rules::Refusal::NoDealtThrows);

  rules::DiceSeed seed;
  seed.bytes[0] = 3;
  auto ref = MatchReferee::start(
      RefereeRoom{"room", {"BBBB", "AAAA"}, dealtTable("ClassicTwoPlayer500", seed, 0), 2}, "m",
      seed);
  ASSERT_NE(ref, nullptr);
  const int current = ref->state().currentPlayer;
  // With two seats, 1 - current is the other player's index.
  const std::string& waiting = ref->players()[1 - current];
  EXPECT_EQ(std::get<rules::Refusal>(ref->dealThrow("CCCC")), rules::Refusal::NoSeat);
  EXPECT_EQ(std::get<rules::Refusal>(ref->dealThrow(waiting)), rules::Refusal::NotYourTurn);
  EXPECT_EQ(ref->admit(waiting, code(EventCode::DiceRoll), "6;" + std::to_string(1 - current)),
            rules::Refusal::ThrowsFromServer);

  // The number of turn hashes so far names the current turn. passTurnOf takes it so that a late
  // request, here turn - 1, cannot end a later turn of the same player.
  const int turn = static_cast<int>(ref->record().turnHashes.size());
  EXPECT_EQ(std::get<rules::Refusal>(ref->passTurnOf(1 - current, turn)),
            rules::Refusal::NotYourTurn);
  EXPECT_EQ(std::get<rules::Refusal>(ref->passTurnOf(current, turn - 1)), rules::Refusal::TurnOver);
  ASSERT_TRUE(
      std::holds_alternative<std::vector<rules::TurnCommand>>(ref->passTurnOf(current, turn)));
  EXPECT_EQ(ref->state().currentPlayer, 1 - current);
  // The pass made this player current; their leaving leaves one player and ends the match. The
  // last request names the current player and the next turn number, so only the end of the match
  // can refuse it.
  ref->memberLeft(waiting);
  ASSERT_TRUE(ref->over());
  EXPECT_EQ(std::get<rules::Refusal>(ref->passTurnOf(ref->state().currentPlayer, turn + 1)),
            rules::Refusal::MatchOver);
}

}  // namespace
}  // namespace zx::server
