// What only the PostgreSQL store has: migrations shared by nodes, a server that is away, a
// pool used from several threads, and a connection string that is a secret.
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include <sstream>
#include <thread>

#include "server/core/coin_service.h"
#include "server/store/postgres_store.h"
#include "tests/store/throwaway_postgres.h"

namespace zx::server {
namespace {

// Gives each test an empty schema of its own on the one server the test program shares, so tests
// can reuse ids such as P1 without meeting each other's rows. SetUp must fill pg and schema first,
// since open, admin and dropConnections all connect through them.
class PostgresStore : public ::testing::Test {
 protected:
  void SetUp() override {
    // The macro returns from SetUp when there is no server, so the lines below may use pg without
    // a null check.
    ZX_SHARED_POSTGRES_OR_SKIP(pg);
    schema = "zx_pg" + std::to_string(++counter());
    ASSERT_EQ(pg->makeSchema(schema), "");
  }
  // GoogleTest builds a new fixture object for each test, so the number lives in a static that
  // outlives them: zx_pg1, zx_pg2 and so on.
  static int& counter() {
    static int n = 0;
    return n;
  }
  std::unique_ptr<AccountStore> open(const PostgresOptions& o = {}) {
    auto opened = openPostgresStore(pg->conninfo(schema), o);
    // The reason is recorded as a test failure here; the caller only has to stop on the null
    // pointer.
    if (auto* e = std::get_if<std::string>(&opened)) {
      ADD_FAILURE() << *e;
      return nullptr;
    }
    return std::move(std::get<std::unique_ptr<AccountStore>>(opened));
  }
  // Runs fixed SQL in the test's schema; the first value of the result.
  std::string admin(const std::string& sql) {
    // A connection apart from the store's, so it works whatever state the store is in. The
    // conninfo sets the search path, which lets the SQL name tables without the schema.
    PGconn* c = PQconnectdb(pg->conninfo(schema).c_str());
    PGresult* r = PQexec(c, sql.c_str());
    // Without rows the result's error text is returned: empty after a successful UPDATE, the
    // server's message after a failed statement. The value is copied because PQclear frees it.
    std::string out = PQntuples(r) > 0 ? PQgetvalue(r, 0, 0) : PQresultErrorMessage(r);
    PQclear(r);
    PQfinish(c);
    return out;
  }
  // Ends every other session of the test's user, as a restarted server would.
  void dropConnections() {
    // Leaves out its own backend, or the query would end itself before answering. The filter looks
    // at user and application name, not at the schema.
    admin(
        "SELECT count(pg_terminate_backend(pid)) FROM pg_stat_activity WHERE pid <> "
        "pg_backend_pid() AND usename = 'zx' AND application_name = 'zandorix-server'");
  }

  // Not owned: the server lives on for the tests that follow.
  testing::ThrowawayPostgres* pg = nullptr;
  std::string schema;
};

TEST_F(PostgresStore, MigratesOnceKeepsDataAcrossOpensAndRefusesANewerSchema) {
  {
    // The scope closes this store before the next open, so the account found later can only come
    // from the database.
    auto store = open();
    ASSERT_NE(store, nullptr);
    NewAccount a;
    a.playerId = "P1";
    ASSERT_EQ(store->createAccount(a), StoreStatus::Ok);
  }
  EXPECT_EQ(admin("SELECT max(version) FROM zx_schema_version"),
            std::to_string(postgresSchemaVersion()));
  {
    auto again = open();
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->findAccount("P1").ok());
  }
  // Still one row, so the second open recorded no further migration.
  EXPECT_EQ(admin("SELECT count(*) FROM zx_schema_version"), "1");
  // Pretends that a later program has already migrated this schema; opening must then refuse and
  // say so. The helper open() is not used below because it would report the refusal as a failure.
  admin("UPDATE zx_schema_version SET version = 99");
  auto newer = openPostgresStore(pg->conninfo(schema));
  ASSERT_TRUE(std::holds_alternative<std::string>(newer));
  EXPECT_NE(std::get<std::string>(newer).find("newer"), std::string::npos);
}

// The log and the reasons name host, port and database, never the password.
TEST_F(PostgresStore, AServerThatCannotBeReachedIsAClearReasonWithoutTheSecret) {
  std::ostringstream logged;
  auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(logged);
  auto previous = spdlog::default_logger();
  spdlog::set_default_logger(std::make_shared<spdlog::logger>("capture", sink));
  const std::string closedPort = "postgresql://zx:" + pg->password() + "@127.0.0.1:1/postgres";
  auto refused = openPostgresStore(closedPort);
  // The wrong password contains the real one, so the search at the end also notices if this text
  // is echoed.
  const std::string wrongPassword = "host=127.0.0.1 port=" + std::to_string(pg->port()) +
                                    " user=zx dbname=postgres password=not-" + pg->password();
  auto denied = openPostgresStore(wrongPassword);
  // The bracket of the IPv6 address is never closed, so parsing fails before any connection is
  // tried. libpq's own message for this quotes the whole URI, password included.
  auto garbage = openPostgresStore("postgresql://zx:" + pg->password() + "@[::1");
  // Put back before the first ASSERT: a failed one leaves the test, and the global logger would go
  // on writing to a stream that is gone.
  spdlog::set_default_logger(previous);

  ASSERT_TRUE(std::holds_alternative<std::string>(refused));
  ASSERT_TRUE(std::holds_alternative<std::string>(denied));
  ASSERT_TRUE(std::holds_alternative<std::string>(garbage));
  EXPECT_NE(std::get<std::string>(refused).find("127.0.0.1:1/postgres"), std::string::npos)
      << std::get<std::string>(refused);
  EXPECT_NE(std::get<std::string>(denied).find("password authentication failed"), std::string::npos)
      << std::get<std::string>(denied);
  for (const std::string& text : {std::get<std::string>(refused), std::get<std::string>(denied),
                                  std::get<std::string>(garbage), logged.str()})
    EXPECT_EQ(text.find(pg->password()), std::string::npos) << text;
}

// A lost connection fails the write in flight (it may or may not have committed) and is
// replaced for the next call; a read is sent again at once.
TEST_F(PostgresStore, ALostConnectionFailsTheWriteAndTheNextCallReconnects) {
  auto store = open();
  ASSERT_NE(store, nullptr);
  NewAccount a;
  a.playerId = "P1";
  ASSERT_EQ(store->createAccount(a), StoreStatus::Ok);
  // The sessions end while the store is idle, so it is the next call that finds its connection
  // dead.
  dropConnections();
  EXPECT_TRUE(store->findAccount("P1").ok()) << "a read is retried on a new connection";
  dropConnections();
  EXPECT_EQ(store->updateUserData("P1", {{"a", "1"}}, true, 1), StoreStatus::IoError);
  EXPECT_EQ(store->updateUserData("P1", {{"a", "2"}}, true, 2), StoreStatus::Ok);
  // Shows that the second write landed, whatever became of the first.
  EXPECT_EQ(store->getUserData("P1").value.at("a").value, "2");
}

// Bookings on one player from several threads serialise on the player's row.
TEST_F(PostgresStore, ConcurrentBookingsKeepTheLedgerEqualToTheBalance) {
  PostgresOptions o;
  // One connection for each of the four threads, so bookings can overlap in the database.
  o.poolSize = 4;
  auto store = open(o);
  ASSERT_NE(store, nullptr);
  for (const char* id : {"P1", "P2"}) {
    NewAccount a;
    a.playerId = id;
    ASSERT_EQ(store->createAccount(a), StoreStatus::Ok);
  }
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 50; ++i) {
        CoinEntry one;
        // Odd and even threads name the two players in opposite order, so bookings that took the
        // rows in the order given could wait for each other crosswise.
        one.playerId = t % 2 ? "P1" : "P2";
        one.reason = "wheel";
        one.amount = 2;
        one.alsoAdd = {{"Spins", 1}};
        CoinEntry other;
        other.playerId = t % 2 ? "P2" : "P1";
        other.reason = "stake";
        other.amount = -1;
        other.capAtBalance = true;
        if (!store->bookCoins({one, other}, i).ok()) ++failures;
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(failures.load(), 0);
  for (const char* p : {"P1", "P2"}) {
    std::int64_t sum = 0;
    // Adds up the amounts the rows hold, not those asked for, so the check also holds if a capped
    // stake was booked with less.
    for (const auto& row : store->ledgerOf(p).value) sum += row.amount;
    EXPECT_EQ(sum, parseBalance(store->getUserData(p).value.at("Coins").value)) << p;
    // Four threads times 50 bookings, each with one row for this player: 100 from the wheel and
    // 100 stakes.
    EXPECT_EQ(store->ledgerOf(p).value.size(), 200u);
    // Only two of the four threads add spins for a given player, 50 each.
    EXPECT_EQ(store->getUserData(p).value.at("Spins").value, "100") << "no count is lost";
  }
}

// A crash of the database (fsync on) between a match's stake and its prize: the prize is
// refused while it is down, and booked once when tried again after it came back, to the
// player whose stake was charged before the crash.
TEST(PostgresCrash, ASettlementTheDatabaseRefusedIsBookedOnceWhenTriedAgain) {
  if (!testing::postgresInstalled()) GTEST_SKIP() << "PostgreSQL is not installed";
  // A server of its own, since a crash of the shared one would disturb the other tests; durable,
  // so that acknowledged commits survive.
  auto started = testing::ThrowawayPostgres::start(true);
  ASSERT_TRUE(std::holds_alternative<std::unique_ptr<testing::ThrowawayPostgres>>(started))
      << std::get<std::string>(started);
  auto& pg = *std::get<std::unique_ptr<testing::ThrowawayPostgres>>(started);
  PostgresOptions o;
  o.reconnectPauseMs = 50;
  auto opened = openPostgresStore(pg.conninfo(), o);
  ASSERT_TRUE(std::holds_alternative<std::unique_ptr<AccountStore>>(opened))
      << std::get<std::string>(opened);
  auto& store = *std::get<std::unique_ptr<AccountStore>>(opened);
  std::int64_t clock = 1'800'000'000;
  CoinService coins(store, EconomySettings{}, [&] { return clock; });
  for (const char* id : {"P1", "P2"}) {
    NewAccount a;
    a.playerId = id;
    ASSERT_EQ(store.createAccount(a), StoreStatus::Ok);
    ASSERT_TRUE(std::holds_alternative<bk::CoinsResponse>(coins.initial(id)));
  }
  const MatchSettlement m{"m1",         500,          2,
                          {"P1", "P2"}, {"P1", "P2"}, rules::TableKey::Kind::TwoPlayer};
  ASSERT_TRUE(coins.chargeStake(m));

  pg.crash();
  EXPECT_FALSE(coins.payPrizes(m));
  EXPECT_EQ(store.updateUserData("P2", {{"a", "1"}}, true, clock), StoreStatus::IoError)
      << "nothing is acknowledged while the database is down";
  ASSERT_EQ(pg.restart(), "");
  // restart() returns once the server answers, but the store still has to replace its dead
  // connections. It is polled with a read, which adds nothing to the ledger.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!store.findAccount("P1").ok() && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));

  EXPECT_TRUE(coins.payPrizes(m));
  EXPECT_TRUE(coins.payPrizes(m)) << "a repeat is no second prize";
  for (const char* p : {"P1", "P2"}) {
    auto ledger = store.ledgerOf(p).value;
    std::int64_t sum = 0;
    for (const auto& row : ledger) sum += row.amount;
    const auto balance = parseBalance(store.getUserData(p).value.at("Coins").value);
    EXPECT_EQ(sum, balance) << p;
    // P1 ends with 5500 and P2 with 4500; a prize booked twice would leave P1 with 6500.
    EXPECT_EQ(balance, std::string(p) == "P1" ? 5000 - 500 + 1000 : 5000 - 500) << p;
  }
  EXPECT_EQ(store.ledgerOf("P1").value.size(), 3u) << "initial, stake and one prize";
}

}  // namespace
}  // namespace zx::server
