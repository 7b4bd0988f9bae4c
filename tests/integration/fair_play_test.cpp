// Fair play over the real server: the coins are the server's, its referee refuses turn
// commands the rules refuse, and a match's stake and prizes land exactly once, also across a
// SIGKILL and a restart (the ledger then still sums to the balances).
#include <gtest/gtest.h>
#include <signal.h>

#include <map>
#include <thread>

#include "rules/dice_seed.h"
#include "rules/economy_tables.h"
#include "rules/match_commands.h"
#include "server/core/match_record.h"
#include "server/core/match_referee.h"
#include "server/store/sqlite_store.h"
#include "tests/integration/server_process.h"
#include "tests/integration/wire_client.h"
#include "tests/support/honest_match.h"

namespace zx::itest {
namespace {

namespace rm = protocol::room;
using rules::EventCode;

struct Seat {
  Player login;
  std::unique_ptr<WsClient> ws;
};

class FairPlay : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(start()) << server_.log(); }

  bool start() {
    // Whole matches are raised as fast as the test can: no frame or request rate limits.
    std::vector<std::string> options{"--max-events-per-s", "0", "--max-http-per-s-per-ip", "0",
                                     "--advert-seconds",   "0"};
    options.insert(options.end(), extraOptions_.begin(), extraOptions_.end());
    return server_.start(options);
  }

  // `humans` players meet in a room of `seats` for `key`; the first player moves first.
  std::vector<Seat> table(const std::string& tag, int humans, int seats, const std::string& key) {
    props_ = {{"m", key}, {"fp", "0"}, {"bt", "6,3,5,1,4,2;2.0,2.4"}};
    std::vector<Seat> out;
    for (int i = 0; i < humans; ++i) {
      auto login = loginPlayer(server_.port(), tag + "-" + std::to_string(i));
      if (!login) return {};
      auto ws = connectRoom(server_.port(), *login);
      if (!ws) return {};
      out.push_back({*login, std::move(ws)});
    }
    out[0].ws->send(rm::Create{"", static_cast<std::uint8_t>(seats), props_, {"m"}, true, true});
    auto joined = out[0].ws->waitRoom<rm::Joined>();
    if (!joined) return {};
    room_ = joined->room.name;
    props_ = joined->room.properties;  // the server's bot script and the seed's hash
    for (int i = 1; i < humans; ++i) {
      out[i].ws->send(rm::Join{room_});
      if (!out[i].ws->waitRoom<rm::Joined>()) return {};
    }
    return out;
  }

  // The match as the server's referee will see it, to drive honest devices.
  // The server's bot script comes with the seed's hash: any seed of that script will do here.
  testing::HonestMatch mirror(const std::vector<Seat>& seats, int seatCount, std::uint64_t seed) {
    std::vector<std::string> ids;
    for (const auto& s : seats) ids.push_back(s.login.playerId);
    auto ref = server::MatchReferee::start(server::RefereeRoom{room_, ids, props_, seatCount}, "");
    return testing::HonestMatch(ref->state(), ref->players(), seed, true);
  }

  static Seat* seatOf(std::vector<Seat>& seats, const std::string& id) {
    for (auto& s : seats)
      if (s.login.playerId == id) return &s;
    return nullptr;
  }

  // Raises `code` from `from`; every other player receives it before the next step, as a
  // device answers only what it has seen. A throw request is answered by the server's throw to
  // everyone, the asker too: its value, else 0.
  int raise(std::vector<Seat>& seats, Seat& from, std::uint8_t code,
            const rm::EventContent& content) {
    if (!from.ws->send(rm::RaiseEvent{code, content})) return 0;
    const bool asks = code == rules::code(EventCode::ThrowRequest);
    int value = 1;
    for (auto& s : seats) {
      if (&s == &from && !asks) continue;
      auto e = s.ws->waitRoom<rm::Event>();
      if (!e) return 0;
      if (asks) {
        if (e->senderActor != 0 || e->code != rules::code(EventCode::DiceRoll)) return 0;
        value = std::get<std::string>(e->content)[0] - '0';
      }
    }
    if (asks) dealt_.push_back(value);
    return value;
  }

  // The host starts the match; every device then reports ready, as its match screen does.
  bool startMatch(std::vector<Seat>& seats) {
    if (!raise(seats, seats[0], rules::code(EventCode::StartGame), {})) return false;
    for (auto& s : seats)
      if (!raise(seats, s, rules::code(EventCode::ReadyToPlay), std::int32_t{0})) return false;
    return true;
  }

  // A bot's throw, which the server deals unasked to every player: its value, else 0.
  int botThrow(std::vector<Seat>& seats, int bot) {
    int value = 0;
    for (auto& s : seats) {
      auto e = s.ws->waitRoom<rm::Event>();
      if (!e || e->senderActor != 0 || e->code != rules::code(EventCode::DiceRoll)) return 0;
      const auto& text = std::get<std::string>(e->content);
      if (text != std::to_string(text[0] - '0') + ";" + std::to_string(bot)) return 0;
      if (value != 0 && value != text[0] - '0') return 0;
      value = text[0] - '0';
    }
    dealt_.push_back(value);
    return value;
  }

  // Plays honest steps until the match is over or `steps` were raised; the steps raised.
  int play(std::vector<Seat>& seats, testing::HonestMatch& honest, int steps = 1 << 20) {
    int raised = 0;
    while (raised < steps) {
      auto step = honest.next();
      if (!step) break;
      if (step->botThrow) {
        const int value = botThrow(seats, step->player);
        if (value == 0 || !honest.dealt(value)) return -1;
        continue;
      }
      Seat* from = seatOf(seats, honest.players()[step->player]);
      const int value = from ? raise(seats, *from, step->code, step->content) : 0;
      if (value == 0) return -1;
      if (step->code == rules::code(EventCode::ThrowRequest) && !honest.dealt(value)) return -1;
      ++raised;
    }
    return raised;
  }

  std::int64_t coins(const Player& p) {
    HttpClient http(server_.port());
    auto r = http.post("/v1/user-data/get", nlohmann::json::object(), p.ticket);
    if (r.status != 200 || !r.body["data"].contains("Coins")) return -1;
    return std::stoll(r.body["data"]["Coins"]["value"].get<std::string>());
  }

  bool coinsBecome(const Player& p, std::int64_t expected) {
    for (int i = 0; i < 200; ++i) {
      if (coins(p) == expected) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  // After the server stopped: every ledger sums to its balance, and each match's stake and
  // prize were booked at most once per player.
  void expectLedgerConsistent(const std::vector<Seat>& seats) {
    auto opened = server::openSqliteStore(server_.dir() + "/zandorix.sqlite3");
    ASSERT_TRUE(std::holds_alternative<std::unique_ptr<server::AccountStore>>(opened));
    auto& store = *std::get<std::unique_ptr<server::AccountStore>>(opened);
    for (const auto& s : seats) {
      std::int64_t sum = 0;
      std::map<std::string, int> booked;
      for (const auto& row : store.ledgerOf(s.login.playerId).value) {
        sum += row.amount;
        if (!row.ref.empty()) ++booked[row.reason + ":" + row.ref];
      }
      auto data = store.getUserData(s.login.playerId).value;
      EXPECT_EQ(sum, server::parseBalance(data["Coins"].value)) << s.login.playerId;
      for (const auto& [what, n] : booked) EXPECT_EQ(n, 1) << what;
    }
  }

  std::vector<std::string> extraOptions_;
  ServerProcess server_;
  std::map<std::string, std::string> props_;
  std::string room_;
  std::vector<int> dealt_;  // every throw the server dealt, in order
};

TEST_F(FairPlay, AUserDataWriteOfTheCoinsThePacksTheWheelTimeOrTheStatisticsIsRefused) {
  auto p = loginPlayer(server_.port(), "forger");
  ASSERT_TRUE(p);
  HttpClient http(server_.port());
  for (const char* key : {"Coins", "Chats", "Emoji", "FortuneWheelLastFreeTime", "GamesPlayed",
                          "TwoPlayerWins", "FourPlayerWins", "TotalEarnings"}) {
    auto r = http.post("/v1/user-data/update",
                       {{"data", {{key, "999999"}, {"PlayerName", "Forger"}}}}, p->ticket);
    EXPECT_EQ(r.status, 403) << key;
    EXPECT_EQ(r.body["error"], "Forbidden") << key;
  }
  EXPECT_EQ(coins(*p), 5000);
  auto data = http.post("/v1/user-data/get", nlohmann::json::object(), p->ticket);
  EXPECT_FALSE(data.body["data"].contains("PlayerName")) << "a refused update writes nothing";
  // The server's own statistics of a new account, which only matches change.
  for (const char* key : {"GamesPlayed", "TwoPlayerWins", "FourPlayerWins", "TotalEarnings"})
    EXPECT_EQ(data.body["data"][key]["value"], "0") << key;
  EXPECT_TRUE(server_.log().find("event=user_data_refused") != std::string::npos);
}

TEST_F(FairPlay, ASixOutOfTurnAndARefusedMoveAreRefusedAndTheOthersSeeNothing) {
  auto seats = table("turns", 2, 2, "ClassicTwoPlayer500");
  ASSERT_EQ(seats.size(), 2u);
  auto honest = mirror(seats, 2, 1);
  Seat& first = *seatOf(seats, honest.players()[0]);
  Seat& second = *seatOf(seats, honest.players()[1]);
  ASSERT_TRUE(startMatch(seats));

  // A six of the device's own is refused, in turn or out of it; so is asking out of turn.
  for (Seat* s : {&second, &first}) {
    const std::string six = std::string("6;") + (s == &first ? "0" : "1");
    s->ws->send(rm::RaiseEvent{rules::code(EventCode::DiceRoll), six});
    auto refused = s->ws->waitRoom<rm::Error>();
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->code, rm::Errc::InvalidRequest);
    EXPECT_FALSE(refused->closing) << "the room goes on";
  }
  second.ws->send(rm::RaiseEvent{rules::code(EventCode::ThrowRequest), std::int32_t{1}});
  ASSERT_TRUE(second.ws->waitRoom<rm::Error>());
  // The honest throw, dealt by the server to both; then a move the board refuses: out of the
  // yard without a six, or by another value than the six thrown.
  const int value = raise(seats, first, rules::code(EventCode::ThrowRequest), std::int32_t{0});
  ASSERT_GT(value, 0);
  first.ws->send(rm::RaiseEvent{
      rules::code(EventCode::PawnMove),
      std::string(value == 6 ? "0;0;5" : "0;0;") + (value == 6 ? "" : std::to_string(value))});
  ASSERT_TRUE(first.ws->waitRoom<rm::Error>());
  // What the other sees next is the honest turn end, not the refused six nor the move.
  ASSERT_TRUE(
      first.ws->send(rm::RaiseEvent{rules::code(EventCode::NextPlayerTurn), std::int32_t{0}}));
  auto next = second.ws->waitRoom<rm::Event>();
  ASSERT_TRUE(next);
  EXPECT_EQ(next->code, rules::code(EventCode::NextPlayerTurn));
  const std::string log = server_.log();
  EXPECT_NE(log.find("event=move_refused"), std::string::npos);
  EXPECT_NE(log.find("sender=" + second.login.playerId), std::string::npos);
  HttpClient http(server_.port());
  const auto referee = http.request("GET", "/health", "").body["room"]["referee"];
  EXPECT_EQ(referee["matches"], 1);
  EXPECT_GE(referee["moves_refused"].get<int>(), 3) << "two sixes of its own and the bad move";
}

struct TableCase {
  const char* key;
  int humans, seats;
};

class FairPlayTables : public FairPlay, public ::testing::WithParamInterface<TableCase> {};

TEST_P(FairPlayTables, StakeAndPrizesLandExactlyOnce) {
  const TableCase c = GetParam();
  auto seats = table(c.key, c.humans, c.seats, c.key);
  ASSERT_EQ(seats.size(), static_cast<size_t>(c.humans));
  auto honest = mirror(seats, c.seats, 7);
  ASSERT_TRUE(startMatch(seats));
  for (auto& s : seats) ASSERT_TRUE(coinsBecome(s.login, 4500)) << "the stake, once";
  ASSERT_GT(play(seats, honest), 0);
  const auto& order = honest.state().finishingOrder;
  ASSERT_FALSE(order.empty());
  const rules::Prizes prizes = rules::prizesFor(c.seats, 500);
  std::vector<int> places = order;
  for (int p = 0; p < honest.state().players; ++p)
    if (honest.state().active[p]) places.push_back(p);
  for (auto& s : seats) {
    std::int64_t expected = 4500;
    if (honest.players()[places[0]] == s.login.playerId) expected += prizes.first;
    if (places.size() > 1 && honest.players()[places[1]] == s.login.playerId)
      expected += prizes.second;
    EXPECT_TRUE(coinsBecome(s.login, expected)) << s.login.playerId << " has " << coins(s.login);
  }
  // The seed revealed after the match reproduces every throw and its published hash; one
  // throw changed fails the check.
  std::optional<rm::Event> reveal;
  std::string seen;
  while (auto e = seats[0].ws->waitRoom<rm::Event>(std::chrono::seconds(2))) {
    seen += std::to_string(e->code) + " ";
    if (e->code == rules::code(EventCode::SeedRevealed)) {
      reveal = e;
      break;
    }
  }
  ASSERT_TRUE(reveal) << "after " << seen;
  EXPECT_EQ(reveal->senderActor, 0);
  auto seed = rules::parseDiceSeed(std::get<std::string>(reveal->content));
  ASSERT_TRUE(seed);
  EXPECT_TRUE(rules::seedMatchesHash(*seed, props_.at("sh")));
  auto reproduces = [&](const std::vector<int>& throws) {
    for (std::size_t k = 0; k < throws.size(); ++k)
      if (seed->throwValue(k) != throws[k]) return false;
    return true;
  };
  ASSERT_GT(dealt_.size(), 10u);
  EXPECT_TRUE(reproduces(dealt_));
  std::vector<int> changed = dealt_;
  changed[changed.size() / 2] = changed[changed.size() / 2] % 6 + 1;
  EXPECT_FALSE(reproduces(changed));
  // Every player fetches the match's record; it replays through the rules as it was played.
  for (auto& s : seats) {
    HttpClient http(server_.port());
    auto mine = http.post("/v1/matches/mine", nlohmann::json::object(), s.login.ticket);
    ASSERT_EQ(mine.status, 200) << mine.raw;
    ASSERT_EQ(mine.body["records"].size(), 1u);
    std::string why;
    auto record = server::parseMatchRecord(mine.body["records"][0].get<std::string>(), why);
    ASSERT_TRUE(record) << why;
    EXPECT_EQ(record->seed, seed->hex());
    EXPECT_TRUE(record->over);
    EXPECT_EQ(record->places.size(), places.size());
    const auto report = server::replayRecord(*record);
    EXPECT_TRUE(report.disagreements.empty()) << report.disagreements.front();
    EXPECT_TRUE(report.seedChecked);
  }
  server_.kill(SIGTERM);
  ASSERT_EQ(server_.wait(std::chrono::seconds(10)), 0);
  expectLedgerConsistent(seats);
}

INSTANTIATE_TEST_SUITE_P(Tables, FairPlayTables,
                         ::testing::Values(TableCase{"ClassicTwoPlayer500", 2, 2},
                                           TableCase{"ClassicFourPlayer500", 4, 4},
                                           TableCase{"QuickFourPlayer500", 2, 4}),
                         [](const auto& info) {
                           return std::string(info.param.key) + "_" +
                                  std::to_string(info.param.humans) + "Humans";
                         });

// Killed at some point of the match, the server loses nothing acknowledged and books nothing
// twice; a restart leaves the ledger summing to the balances.
class FairPlayKill : public FairPlay, public ::testing::WithParamInterface<int> {};

TEST_P(FairPlayKill, ASigkillMidMatchCreatesAndLosesNoCoins) {
  auto seats = table("kill" + std::to_string(GetParam()), 2, 2, "ClassicTwoPlayer500");
  ASSERT_EQ(seats.size(), 2u);
  auto honest = mirror(seats, 2, 11);
  ASSERT_TRUE(startMatch(seats));
  const int steps = GetParam();
  ASSERT_GE(play(seats, honest, steps), 0);
  server_.kill(SIGKILL);
  ASSERT_NE(server_.wait(std::chrono::seconds(5)), -1);
  ASSERT_TRUE(start()) << server_.log();
  for (auto& s : seats) {
    auto again = loginPlayer(server_.port(), "kill" + std::to_string(GetParam()) + "-" +
                                                 std::to_string(&s - seats.data()));
    ASSERT_TRUE(again);
    s.login = *again;
    const auto c = coins(s.login);
    EXPECT_TRUE(c == 5000 || c == 4500 || c >= 5500) << c;
  }
  server_.kill(SIGTERM);
  ASSERT_EQ(server_.wait(std::chrono::seconds(10)), 0);
  expectLedgerConsistent(seats);
}

// Right after the start, in the middle, and after the last event of the match.
INSTANTIATE_TEST_SUITE_P(Points, FairPlayKill, ::testing::Values(0, 40, 1 << 20));

TEST_F(FairPlay, TheSameRewardTicketIsPaidOnce) {
  auto p = loginPlayer(server_.port(), "viewer");
  ASSERT_TRUE(p);
  HttpClient http(server_.port());
  auto ticket = http.post("/v1/coins/advert-ticket", {{"kind", "coins"}}, p->ticket);
  ASSERT_EQ(ticket.status, 200) << ticket.raw;
  const nlohmann::json redeem = {{"ticket", ticket.body["ticket"]}};
  auto paid = http.post("/v1/coins/advert-reward", redeem, p->ticket);
  ASSERT_EQ(paid.status, 200) << paid.raw;
  EXPECT_EQ(paid.body["coins"], 5200);
  auto again = http.post("/v1/coins/advert-reward", redeem, p->ticket);
  EXPECT_EQ(again.status, 409);
  EXPECT_EQ(again.body["error"], "AlreadyUsed");
  EXPECT_EQ(coins(*p), 5200);
}

// `count` requests of `body` to `path` at once, from several connections: their answers.
std::vector<HttpResult> allAtOnce(std::uint16_t port, const std::string& path,
                                  const std::vector<nlohmann::json>& bodies,
                                  const std::string& ticket) {
  constexpr std::size_t kConnections = 8;
  std::vector<HttpResult> answers(bodies.size());
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < kConnections; ++t)
    threads.emplace_back([&, t] {
      HttpClient http(port);
      for (std::size_t i = t; i < bodies.size(); i += kConnections)
        answers[i] = http.post(path, bodies[i], ticket);
    });
  for (auto& thread : threads) thread.join();
  return answers;
}

int countStatus(const std::vector<HttpResult>& answers, int status) {
  int n = 0;
  for (const auto& a : answers) n += a.status == status;
  return n;
}

TEST_F(FairPlay, AHundredTicketsAskedAtOncePayOnceAKindAndTheWheelKeepsItsAllowances) {
  auto p = loginPlayer(server_.port(), "hoarder");
  ASSERT_TRUE(p);
  HttpClient http(server_.port());
  auto spin = [&](const std::string& mode, const std::string& ticket = "") {
    return http.post("/v1/coins/wheel-spin", {{"mode", mode}, {"ticket", ticket}}, p->ticket);
  };
  ASSERT_EQ(spin("free").status, 200) << "a new account's free spin";
  std::int64_t expected = coins(*p);

  for (const char* kind : {"coins", "spin"}) {
    SCOPED_TRACE(kind);
    const auto tickets = allAtOnce(server_.port(), "/v1/coins/advert-ticket",
                                   std::vector<nlohmann::json>(100, {{"kind", kind}}), p->ticket);
    ASSERT_EQ(countStatus(tickets, 200), 100);
    std::vector<nlohmann::json> redeem;
    for (const auto& t : tickets)
      redeem.push_back(std::string(kind) == "coins"
                           ? nlohmann::json{{"ticket", t.body["ticket"]}}
                           : nlohmann::json{{"mode", "advert"}, {"ticket", t.body["ticket"]}});
    const auto paid =
        allAtOnce(server_.port(),
                  std::string(kind) == "coins" ? "/v1/coins/advert-reward" : "/v1/coins/wheel-spin",
                  redeem, p->ticket);
    EXPECT_EQ(countStatus(paid, 200), 1) << "only the newest ticket is open";
    EXPECT_EQ(countStatus(paid, 403), 99);
    for (const auto& a : paid)
      if (a.status == 200) expected = a.body["coins"].get<std::int64_t>();
    EXPECT_EQ(coins(*p), expected);
  }
  EXPECT_EQ(coins(*p), expected) << "one coins reward and one video spin, no more";

  // The wheel's allowances over the period: two paid spins, five video spins in all (one was
  // spun above).
  auto videoSpin = [&] {
    auto t = http.post("/v1/coins/advert-ticket", {{"kind", "spin"}}, p->ticket);
    return spin("advert", t.body["ticket"].get<std::string>());
  };
  for (int i = 0; i < rules::kWheelPaidSpinsPerPeriod; ++i)
    ASSERT_EQ(spin("paid").status, 200) << i;
  const std::int64_t afterPaid = coins(*p);
  auto refused = spin("paid");
  EXPECT_EQ(refused.status, 403) << refused.raw;
  EXPECT_EQ(refused.body["error"], "Forbidden");
  for (int i = 1; i < rules::kWheelVideoSpinsPerPeriod; ++i)
    ASSERT_EQ(videoSpin().status, 200) << i;
  const std::int64_t atLimit = coins(*p);
  EXPECT_GE(atLimit, afterPaid);
  auto oneMore = videoSpin();
  EXPECT_EQ(oneMore.status, 403) << oneMore.raw;
  EXPECT_EQ(coins(*p), atLimit) << "a refused spin books nothing";
  EXPECT_NE(server_.log().find("event=spin_refused player=" + p->playerId), std::string::npos);
  server_.kill(SIGTERM);
  ASSERT_EQ(server_.wait(std::chrono::seconds(10)), 0);
  std::vector<Seat> hoarder;
  hoarder.push_back({*p, nullptr});
  expectLedgerConsistent(hoarder);
}

// A short bound, so that an honest match passes it.
class FairPlayRecordBound : public FairPlay {
 protected:
  FairPlayRecordBound() { extraOptions_ = {"--match-record-events", "40"}; }
};

TEST_F(FairPlayRecordBound, ARecordPastItsBoundIsStoredCutWithTheWholeMatchsPlaces) {
  auto seats = table("long", 2, 2, "ClassicTwoPlayer500");
  ASSERT_EQ(seats.size(), 2u);
  auto honest = mirror(seats, 2, 3);
  ASSERT_TRUE(startMatch(seats));
  ASSERT_GT(play(seats, honest), 40);
  ASSERT_TRUE(honest.state().finishingOrder.size() >= 1u);
  HttpClient http(server_.port());
  nlohmann::json stored;
  for (int i = 0; i < 200 && stored.is_null(); ++i) {
    auto mine = http.post("/v1/matches/mine", nlohmann::json::object(), seats[0].login.ticket);
    ASSERT_EQ(mine.status, 200) << mine.raw;
    if (!mine.body["records"].empty())
      stored = nlohmann::json::parse(mine.body["records"][0].get<std::string>());
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_TRUE(stored.is_object());
  EXPECT_EQ(stored["cut"], true);
  EXPECT_EQ(stored["events"].size(), 40u);
  EXPECT_EQ(stored["places"].size(), 2u) << "the places are the whole match's";
  std::string why;
  auto record = server::parseMatchRecord(stored.dump(), why);
  ASSERT_TRUE(record) << why;
  EXPECT_TRUE(record->over);
  const auto report = server::replayRecord(*record);
  EXPECT_TRUE(report.disagreements.empty()) << report.disagreements.front();
  EXPECT_NE(server_.log().find("event=record_cut"), std::string::npos);
}

}  // namespace
}  // namespace zx::itest
