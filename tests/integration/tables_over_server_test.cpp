// The tables the server vouches for, tried from outside as a cheating client would: forged
// stakes, a seat without the coins, a stake switched after others joined, a table made after
// creation, a start by someone else than the host and commands outside the match. Each is
// refused, nothing else changes, and every ledger still sums to its balance.
#include <gtest/gtest.h>

#include <thread>

#include "server/store/sqlite_store.h"
#include "tests/integration/server_process.h"
#include "tests/integration/wire_client.h"

namespace zx::itest {
namespace {

namespace rm = protocol::room;

// Holding a unique_ptr makes a Seat movable but not copyable, so the ledger check takes pointers
// to the seats of the test.
struct Seat {
  Player login;
  std::unique_ptr<WsClient> ws;
};

// GoogleTest builds a new fixture for each test, so every test has its own server, data folder and
// accounts, and balances start afresh.
class TablesOverServer : public ::testing::Test {
 protected:
  // A fatal failure in SetUp keeps the test body from running, so no test talks to a server that
  // did not start.
  void SetUp() override {
    ASSERT_TRUE(server_.start({"--max-events-per-s", "0", "--max-http-per-s-per-ip", "0"}))
        << server_.log();
  }

  // A function that returns a value cannot use ASSERT, so a failure is recorded and a Seat with a
  // null ws comes back; callers must assert ws before they use it.
  Seat seat(const std::string& name) {
    auto login = loginPlayer(server_.port(), name);
    EXPECT_TRUE(login) << name;
    if (!login) return {};
    auto ws = connectRoom(server_.port(), *login);
    EXPECT_TRUE(ws) << name;
    return {*login, std::move(ws)};
  }

  // The key goes in under "m", the same property the tests' JoinRandom requests match on, so a
  // table made here can be found by its key.
  static rm::Create table(const std::string& key, std::uint8_t seats = 2) {
    return rm::Create{"", seats, {{"m", key}}, {"m"}, true, true};
  }

  // Any failure gives -1, which equals none of the balances the tests expect, so a failed request
  // can't pass for a real amount. The server keeps the balance as text, hence the conversion.
  std::int64_t coins(const Player& p) {
    HttpClient http(server_.port());
    auto r = http.post("/v1/user-data/get", nlohmann::json::object(), p.ticket);
    if (r.status != 200 || !r.body["data"].contains("Coins")) return -1;
    return std::stoll(r.body["data"]["Coins"]["value"].get<std::string>());
  }

  // Tries up to 200 times, 20 ms apart, so it gives up after 4 s plus the time of the requests.
  // True means the balance was seen once, not that it will stay.
  bool coinsBecome(const Player& p, std::int64_t expected) {
    for (int i = 0; i < 200; ++i) {
      if (coins(p) == expected) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  // The event a client got next, if any within a short wait: none is what a refusal leaves.
  static bool getsEvent(WsClient& ws) {
    return ws.waitRoom<rm::Event>(std::chrono::milliseconds(300)).has_value();
  }

  // This stops the server, so it must be the last step of a test that needs it. The database is
  // opened only after a clean exit, when the server no longer writes to it.
  void expectLedgersSumToBalances(const std::vector<const Seat*>& seats) {
    server_.kill(SIGTERM);
    ASSERT_EQ(server_.wait(std::chrono::seconds(10)), 0);
    auto opened = server::openSqliteStore(server_.dir() + "/zandorix.sqlite3");
    ASSERT_TRUE(std::holds_alternative<std::unique_ptr<server::AccountStore>>(opened));
    auto& store = *std::get<std::unique_ptr<server::AccountStore>>(opened);
    for (const Seat* s : seats) {
      std::int64_t sum = 0;
      for (const auto& row : store.ledgerOf(s->login.playerId).value) sum += row.amount;
      auto data = store.getUserData(s->login.playerId).value;
      // The ledger and the stored balance are kept separately and must agree: a host who paid 500
      // and won 1000 has 5000 - 500 + 1000 = 5500 in both.
      EXPECT_EQ(sum, server::parseBalance(data["Coins"].value)) << s->login.playerId;
    }
  }

  // As a fixture member it outlives the seats, which are local to the test bodies, so clients go
  // before the server does.
  ServerProcess server_;
};

// Tries both ways to get an unsupported table: asking for it at creation, and adding the table's
// properties to a room that was made without them.
TEST_F(TablesOverServer, ForgedStakesMakeNoRoomAndATableIsNeverMadeLater) {
  Seat forger = seat("forger");
  ASSERT_TRUE(forger.ws);
  const rm::Create forged[] = {
      table("ClassicTwoPlayer999999999"),
      rm::Create{"12345678", 4, {{"pc", "999999999"}}, {"pc"}, true, true},
  };
  for (const auto& create : forged) {
    ASSERT_TRUE(forger.ws->send(create));
    auto failed = forger.ws->waitRoom<rm::CreateFailed>();
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->reason, rm::Errc::InvalidRequest) << failed->message;
  }
  // A plain room turned into a table afterwards would play without the server's dice.
  ASSERT_TRUE(forger.ws->send(rm::Create{"", 2, {{"g", "x"}}, {"g"}, true, true}));
  auto plain = forger.ws->waitRoom<rm::Joined>();
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->room.properties.count("sh"), 0u);
  // This key is one the server accepts at creation in other tests, so the refusal is about the
  // moment and not the stake.
  ASSERT_TRUE(
      forger.ws->send(rm::SetProperties{{{"m", "ClassicTwoPlayer500"}, {"bt", "6,6;2.0"}}}));
  auto refused = forger.ws->waitRoom<rm::Error>();
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->code, rm::Errc::InvalidRequest);
  // The refusal must leave the connection open: the forger keeps its room and simply hears of no
  // change.
  EXPECT_FALSE(refused->closing);
  EXPECT_FALSE(forger.ws->waitRoom<rm::PropertiesChanged>(std::chrono::milliseconds(200)));
  const std::string log = server_.log();
  EXPECT_NE(log.find("event=table_refused player=" + forger.login.playerId), std::string::npos);
  EXPECT_TRUE(coinsBecome(forger.login, 5000));
  expectLedgersSumToBalances({&forger});
}

// The three ways in are a random join, a join by name and creating a table. Each answers with its
// own failure type, but the reason must be the same.
TEST_F(TablesOverServer, ASeatNeedsTheCoinsOfTheStakeByEveryWayIn) {
  Seat host = seat("host"), poor = seat("poor");
  ASSERT_TRUE(host.ws && poor.ws);
  HttpClient http(server_.port());
  auto bought =
      http.post("/v1/coins/buy-pack", {{"kind", "chat"}, {"index", 1}}, poor.login.ticket);
  ASSERT_EQ(bought.status, 200) << bought.raw;
  // The purse has to be seen empty first, or the refusals below could not be put down to the
  // missing coins.
  ASSERT_TRUE(coinsBecome(poor.login, 0));
  ASSERT_TRUE(host.ws->send(table("ClassicTwoPlayer500")));
  auto joined = host.ws->waitRoom<rm::Joined>();
  ASSERT_TRUE(joined);

  ASSERT_TRUE(poor.ws->send(rm::JoinRandom{{{"m", "ClassicTwoPlayer500"}}}));
  // The host's table matches the request and has a free seat, so the reason must be the coins and
  // not that no room was found.
  auto random = poor.ws->waitRoom<rm::JoinRandomFailed>();
  ASSERT_TRUE(random);
  EXPECT_EQ(random->reason, rm::Errc::NotEnoughCoins) << random->message;
  ASSERT_TRUE(poor.ws->send(rm::Join{joined->room.name}));
  auto byName = poor.ws->waitRoom<rm::JoinFailed>();
  ASSERT_TRUE(byName);
  EXPECT_EQ(byName->reason, rm::Errc::NotEnoughCoins);
  ASSERT_TRUE(poor.ws->send(table("ClassicTwoPlayer500")));
  auto own = poor.ws->waitRoom<rm::CreateFailed>();
  ASSERT_TRUE(own);
  EXPECT_EQ(own->reason, rm::Errc::NotEnoughCoins);
  EXPECT_FALSE(host.ws->waitRoom<rm::MemberEntered>(std::chrono::milliseconds(200)));
  EXPECT_NE(server_.log().find("event=seat_refused player=" + poor.login.playerId),
            std::string::npos);
  // The host is still waiting at its table with 5000: taking a seat requires the stake but does
  // not charge it.
  EXPECT_EQ(coins(host.login), 5000);
  expectLedgersSumToBalances({&host, &poor});
}

// The coins checked on entry may be gone by the start, so the server has to check every member
// again then and charge either all or none.
TEST_F(TablesOverServer, AStartIsRefusedForCoinsWhenAMemberCanNoLongerPay) {
  Seat host = seat("starter"), spender = seat("spender");
  ASSERT_TRUE(host.ws && spender.ws);
  ASSERT_TRUE(host.ws->send(table("ClassicTwoPlayer500")));
  ASSERT_TRUE(host.ws->waitRoom<rm::Joined>());
  ASSERT_TRUE(spender.ws->send(rm::JoinRandom{{{"m", "ClassicTwoPlayer500"}}}));
  ASSERT_TRUE(spender.ws->waitRoom<rm::Joined>());
  // Seated, the member spends the coins of the stake elsewhere before the start.
  HttpClient http(server_.port());
  auto bought =
      http.post("/v1/coins/buy-pack", {{"kind", "chat"}, {"index", 1}}, spender.login.ticket);
  ASSERT_EQ(bought.status, 200) << bought.raw;
  ASSERT_TRUE(coinsBecome(spender.login, 0));
  // In these tests code 174 is the start of the match, sent by the host.
  ASSERT_TRUE(host.ws->send(rm::RaiseEvent{174, std::monostate{}}));
  auto refused = host.ws->waitRoom<rm::Error>();
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->code, rm::Errc::NotEnoughCoins) << refused->message;
  EXPECT_FALSE(refused->closing);
  // The host is told which member cannot pay, not just that someone can't.
  EXPECT_NE(refused->message.find(spender.login.playerId), std::string::npos) << refused->message;
  EXPECT_FALSE(getsEvent(*spender.ws)) << "the start reached nobody";
  EXPECT_EQ(coins(host.login), 5000) << "nothing charged";
  const auto referee = http.request("GET", "/health", "").body["room"]["referee"];
  EXPECT_EQ(referee["matches"], 0);
  expectLedgersSumToBalances({&host, &spender});
}

TEST_F(TablesOverServer, TheStakeStaysThatOfTheTableAndOnlyTheHostStartsTheMatch) {
  Seat host = seat("switcher"), guest = seat("found-it");
  ASSERT_TRUE(host.ws && guest.ws);
  ASSERT_TRUE(host.ws->send(table("ClassicTwoPlayer500")));
  ASSERT_TRUE(host.ws->waitRoom<rm::Joined>());
  ASSERT_TRUE(guest.ws->send(rm::JoinRandom{{{"m", "ClassicTwoPlayer500"}}}));
  ASSERT_TRUE(guest.ws->waitRoom<rm::Joined>());
  ASSERT_TRUE(host.ws->waitRoom<rm::MemberEntered>());

  // Bait and switch: the stake is the one the guest found, and so is the first seat.
  for (const auto& change :
       {rm::Properties{{"m", "ClassicTwoPlayer5000"}}, rm::Properties{{"fp", "1"}}}) {
    // Each change is sent alone and its refusal awaited, so one valid property could not hide the
    // other's refusal.
    ASSERT_TRUE(host.ws->send(rm::SetProperties{change}));
    auto switched = host.ws->waitRoom<rm::Error>();
    ASSERT_TRUE(switched) << change.begin()->first;
    EXPECT_EQ(switched->code, rm::Errc::InvalidRequest);
  }
  EXPECT_FALSE(guest.ws->waitRoom<rm::PropertiesChanged>(std::chrono::milliseconds(200)));
  // Before the start nothing of the match counts: not the guest's start, nor a command.
  for (std::uint8_t code : {174, 171, 173, 50, 178}) {
    ASSERT_TRUE(guest.ws->send(rm::RaiseEvent{code, std::string("6;0")}));
    auto refused = guest.ws->waitRoom<rm::Error>();
    ASSERT_TRUE(refused) << int(code);
    EXPECT_FALSE(refused->closing);
    EXPECT_FALSE(getsEvent(*host.ws)) << int(code) << " reached the host";
  }
  EXPECT_EQ(coins(guest.login), 5000) << "no start, no stake";

  ASSERT_TRUE(host.ws->send(rm::RaiseEvent{174, std::monostate{}}));
  ASSERT_TRUE(getsEvent(*guest.ws));
  // 5000 - 500 leaves 4500; had the switched stake of 5000 been charged, nothing would be left.
  EXPECT_TRUE(coinsBecome(guest.login, 4500)) << "charged the table's stake, not the switched one";
  EXPECT_TRUE(coinsBecome(host.login, 4500));

  // The guest leaves: the host is the last one left and wins; after the end no throw or
  // removal of a device is taken any more.
  ASSERT_TRUE(guest.ws->send(rm::Leave{}));
  ASSERT_TRUE(guest.ws->waitRoom<rm::Left>());
  // The winner gets both stakes, 2 x 500, on top of the 4500 left after paying: 5500.
  EXPECT_TRUE(coinsBecome(host.login, 5500));
  for (std::uint8_t code : {50, 52}) {
    ASSERT_TRUE(host.ws->send(rm::RaiseEvent{code, std::string("6;0")}));
    auto refused = host.ws->waitRoom<rm::Error>();
    ASSERT_TRUE(refused) << int(code);
    // Code 50 was refused before the start as well, so the text is checked to show that this
    // refusal is due to the end of the match.
    EXPECT_NE(refused->message.find("the match is over"), std::string::npos) << refused->message;
  }
  HttpClient http(server_.port());
  const auto referee = http.request("GET", "/health", "").body["room"]["referee"];
  EXPECT_EQ(referee["matches"], 1) << "only the host's start started a match";
  expectLedgersSumToBalances({&host, &guest});
}

}  // namespace
}  // namespace zx::itest
