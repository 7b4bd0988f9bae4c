/*
 * Checks the account stores in two parts. The parameterised StoreContract tests run the same
 * expectations over the memory, SQLite and PostgreSQL stores, covering unique keys, user data,
 * sessions, token epochs, coin bookings and match records. The SqliteStore tests then work on real
 * files: they open a store, close it, alter the file through a raw SQLite connection or plain file
 * writes, and open it again to check migration, refusal of unusable files and durability. A store
 * has to be closed before its file is altered, which is why many of them live in their own block.
 */
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>

#include "server/core/memory_store.h"
#include "server/store/postgres_store.h"
#include "server/store/sqlite_store.h"
#include "tests/store/throwaway_postgres.h"

namespace zx::server {
namespace {

namespace fs = std::filesystem;

// A directory that lives as long as the object. The process id keeps parallel test processes apart
// and the counter keeps directories within one process apart, so two instances in one test do not
// share files.
struct TempDir {
  fs::path path;
  TempDir() {
    path = fs::temp_directory_path() /
           ("zx-store-" + std::to_string(::getpid()) + "-" + std::to_string(counter()++));
    fs::create_directories(path);
  }
  ~TempDir() { fs::remove_all(path); }
  // A function-local static gives every instance the same counter without a separate definition
  // outside the struct.
  static int& counter() {
    static int n = 0;
    return n;
  }
};

// Opens a SQLite store, or records the error text as a test failure and returns null. ADD_FAILURE
// is used because GoogleTest's fatal assertions contain a bare return and do not compile in a
// function that returns a value.
std::unique_ptr<AccountStore> openOrFail(const fs::path& file) {
  auto opened = openSqliteStore(file.string());
  if (auto* e = std::get_if<std::string>(&opened)) {
    ADD_FAILURE() << *e;
    return nullptr;
  }
  return std::move(std::get<std::unique_ptr<AccountStore>>(opened));
}

// An account with an e-mail login, for the tests that need one on disk.
StoreStatus createEmailAccount(AccountStore& store, const std::string& id, const std::string& email,
                               const std::string& passwordHash) {
  NewAccount a;
  a.playerId = id;
  a.email = email;
  a.passwordHash = passwordHash;
  return store.createAccount(a);
}

// The same contract for every store.
class StoreContract : public ::testing::TestWithParam<const char*> {
 protected:
  // Builds an empty store of the kind named by the parameter. FAIL and ASSERT end SetUp with a
  // fatal failure, and GoogleTest then leaves out the test body, so the tests may use store
  // without checking it.
  void SetUp() override {
    const std::string kind = GetParam();
    if (kind == "postgresql") {
      testing::ThrowawayPostgres* pg = nullptr;
      ZX_SHARED_POSTGRES_OR_SKIP(pg);
      auto opened = testing::openInFreshSchema(*pg);
      if (auto* e = std::get_if<std::string>(&opened)) FAIL() << *e;
      store = std::move(std::get<std::unique_ptr<AccountStore>>(opened));
    } else if (kind == "memory") {
      store = std::make_unique<InMemoryAccountStore>();
    } else {
      store = openOrFail(dir.path / "zx.db");
    }
    // openOrFail reports a failed open only as a non-fatal failure; this check makes it fatal, so
    // that no test body runs on a null store.
    ASSERT_NE(store, nullptr);
  }

  // Declared before store because members are destroyed in reverse order: the database is closed
  // first and its directory removed afterwards. Only the SQLite kind puts a file here.
  TempDir dir;
  std::unique_ptr<AccountStore> store;

  // Creates a plain account that must succeed. An empty custom id has to count as none: several
  // tests create two or three accounts with it, and these must not conflict with each other.
  void account(const std::string& id, const std::string& customId = "") {
    NewAccount a;
    a.playerId = id;
    a.createdAt = 1;
    a.customId = customId;
    ASSERT_EQ(store->createAccount(a), StoreStatus::Ok);
  }
};

// Each creation breaks one unique key: first the custom id under a new player id, then the player
// id itself. The original account must keep both, along with its display name, which defaults to
// the player id.
TEST_P(StoreContract, UniqueKeysConflictAndNothingPartialIsWritten) {
  account("P1", "dev-1");
  NewAccount dup;
  dup.playerId = "P2";
  dup.customId = "dev-1";
  EXPECT_EQ(store->createAccount(dup), StoreStatus::Conflict);
  EXPECT_EQ(store->findAccount("P2").status, StoreStatus::NotFound)
      << "the failed creation left nothing";
  NewAccount sameId;
  sameId.playerId = "P1";
  EXPECT_EQ(store->createAccount(sameId), StoreStatus::Conflict);
  EXPECT_EQ(store->findByCustomId("dev-1").value, "P1");
  EXPECT_EQ(store->findAccount("P1").value.displayName, "P1");
}

// Without force a taken social identity stays with its owner; with force it moves to the new
// player. Force does not excuse an unknown player, which is tried with an unused identity so that
// NotFound can only come from the player.
TEST_P(StoreContract, SocialLinkRespectsForce) {
  account("P1");
  account("P2");
  EXPECT_EQ(store->linkSocial("P1", "dev", "s", false), StoreStatus::Ok);
  EXPECT_EQ(store->linkSocial("P2", "dev", "s", false), StoreStatus::Conflict);
  EXPECT_EQ(store->findBySocial("dev", "s").value, "P1");
  EXPECT_EQ(store->linkSocial("P2", "dev", "s", true), StoreStatus::Ok);
  EXPECT_EQ(store->findBySocial("dev", "s").value, "P2");
  EXPECT_EQ(store->linkSocial("NOPE", "dev", "t", true), StoreStatus::NotFound);
}

TEST_P(StoreContract, UserDataMergesAndFriendsKeepOrder) {
  account("P1");
  account("P2");
  account("P3");
  ASSERT_EQ(store->updateUserData("P1", {{"a", "1"}, {"b", "2"}}, true, 10), StoreStatus::Ok);
  // The second update names only b, so a must survive. Visibility and time belong to the single
  // key: b becomes private and carries 20.
  ASSERT_EQ(store->updateUserData("P1", {{"b", "3"}}, false, 20), StoreStatus::Ok);
  auto data = store->getUserData("P1").value;
  EXPECT_EQ(data.at("a").value, "1");
  EXPECT_EQ(data.at("b").value, "3");
  EXPECT_EQ(data.at("b").lastUpdated, 20);
  EXPECT_FALSE(data.at("b").isPublic);
  EXPECT_EQ(store->updateUserData("NOPE", {{"a", "1"}}, true, 1), StoreStatus::NotFound);

  // P3 is added before P2 on purpose: a list sorted by id would give P2 first and fail the order
  // check.
  EXPECT_EQ(store->addFriend("P1", "P3"), StoreStatus::Ok);
  EXPECT_EQ(store->addFriend("P1", "P2"), StoreStatus::Ok);
  EXPECT_EQ(store->addFriend("P1", "NOPE"), StoreStatus::NotFound);
  EXPECT_EQ(store->friendsOf("P1").value, (std::vector<std::string>{"P3", "P2"}));
  EXPECT_EQ(store->removeFriend("P1", "P3"), StoreStatus::Ok);
  EXPECT_EQ(store->friendsOf("P1").value, (std::vector<std::string>{"P2"}));
}

// One row of the limits test. The limits are the largest number of keys and of bytes the player
// may hold once the change has been merged.
struct LimitCase {
  const char* what;
  UserDataLimits limits;
  std::map<std::string, std::string> change;
  StoreStatus expected;
};

// P1 starts with {"a": "1", "b": "22"}: 2 keys, 5 bytes.
TEST_P(StoreContract, UserDataLimitsHoldForTheWholePlayerAndRefuseWithoutWriting) {
  // The start is a=1 (2 bytes) plus b=22 (3 bytes). Adding c=3 gives 7 bytes, which fits a limit
  // of 7, while c=33 gives 8. The two-character accented value takes 4 bytes, so b needs 5 and the
  // total is 7, over a limit of 6, though counting characters would give 5. A player already over
  // the limit may shrink: b=2 leaves 4 bytes, still above 3 but below the former 5.
  const std::vector<LimitCase> cases = {
      {"a new key over the key limit", {2, 100}, {{"c", "3"}}, StoreStatus::LimitExceeded},
      {"at the key limit", {3, 100}, {{"c", "3"}}, StoreStatus::Ok},
      {"replacing keys adds none", {2, 100}, {{"a", "x"}, {"b", "y"}}, StoreStatus::Ok},
      {"bytes count keys and values", {10, 7}, {{"c", "3"}}, StoreStatus::Ok},
      {"one byte over", {10, 7}, {{"c", "33"}}, StoreStatus::LimitExceeded},
      {"bytes, not characters", {10, 7}, {{"b", "\xC3\xA9"}}, StoreStatus::Ok},
      {"multi-byte text over", {10, 6}, {{"b", "\xC3\xA9\xC3\xA9"}}, StoreStatus::LimitExceeded},
      {"already over: shrinking is allowed", {1, 3}, {{"b", "2"}}, StoreStatus::Ok},
      {"already over: growing is not", {1, 3}, {{"b", "222"}}, StoreStatus::LimitExceeded},
      {"already over: no new key", {1, 100}, {{"c", ""}}, StoreStatus::LimitExceeded},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Every row gets a new player, so an accepted change in one row cannot alter the starting size
    // of the next.
    const std::string player = "P" + std::to_string(++n);
    account(player);
    // Seeded without explicit limits, so that rows whose limits lie below the starting size can be
    // set up at all.
    ASSERT_EQ(store->updateUserData(player, {{"a", "1"}, {"b", "22"}}, true, 1), StoreStatus::Ok);
    EXPECT_EQ(store->updateUserData(player, c.change, true, 2, c.limits), c.expected);
    const auto data = store->getUserData(player).value;
    if (c.expected != StoreStatus::Ok) {
      EXPECT_EQ(data.size(), 2u) << "nothing of a refused update is written";
      EXPECT_EQ(data.at("a").value, "1");
      EXPECT_EQ(data.at("b").value, "22");
    } else {
      for (const auto& [k, v] : c.change) EXPECT_EQ(data.at(k).value, v);
    }
  }
}

TEST_P(StoreContract, SessionsExpire) {
  account("P1");
  // The two expiry times lie on either side of the cut at 200. d1 is still found before the sweep,
  // since findSession is given no time to compare with; removeExpiredSessions is what takes it
  // away.
  ASSERT_EQ(store->putSession("d1", {"P1", 100}), StoreStatus::Ok);
  ASSERT_EQ(store->putSession("d2", {"P1", 300}), StoreStatus::Ok);
  EXPECT_EQ(store->findSession("d1").value.playerId, "P1");
  ASSERT_EQ(store->removeExpiredSessions(200), StoreStatus::Ok);
  EXPECT_EQ(store->findSession("d1").status, StoreStatus::NotFound);
  EXPECT_EQ(store->findSession("d2").value.expiresAt, 300);
}

TEST_P(StoreContract, PasswordChangeEndsEverySessionOfThatPlayerOnly) {
  // P1 has two sessions, so ending only one of them would show, and P2 has one that must outlive
  // the change. The unknown e-mail is tried first, while all sessions still exist.
  ASSERT_EQ(createEmailAccount(*store, "P1", "a@b.cd", "old"), StoreStatus::Ok);
  account("P2");
  ASSERT_EQ(store->putSession("d1", {"P1", 100}), StoreStatus::Ok);
  ASSERT_EQ(store->putSession("d2", {"P1", 300}), StoreStatus::Ok);
  ASSERT_EQ(store->putSession("d3", {"P2", 300}), StoreStatus::Ok);
  EXPECT_EQ(store->setPasswordHash("nobody@b.cd", "new", 10), StoreStatus::NotFound);
  EXPECT_EQ(store->findSession("d1").status, StoreStatus::Ok) << "an unknown e-mail ends nothing";
  ASSERT_EQ(store->setPasswordHash("a@b.cd", "new", 10), StoreStatus::Ok);
  EXPECT_EQ(store->findByEmail("a@b.cd").value.passwordHash, "new");
  EXPECT_EQ(store->findSession("d1").status, StoreStatus::NotFound);
  EXPECT_EQ(store->findSession("d2").status, StoreStatus::NotFound);
  EXPECT_EQ(store->findSession("d3").value.playerId, "P2");
}

// The epoch goes up by one per event: 0 at first, 1 after the logout at 50, 2 after the password
// change at 60. The repeated logout at 51 finds no session and must not count, or the last value
// would be 3.
TEST_P(StoreContract, LogoutAndPasswordChangeRaiseTheTokenEpoch) {
  ASSERT_EQ(createEmailAccount(*store, "P1", "a@b.cd", "old"), StoreStatus::Ok);
  account("P2");
  ASSERT_EQ(store->putSession("d1", {"P1", 100}), StoreStatus::Ok);
  ASSERT_EQ(store->putSession("d2", {"P1", 100}), StoreStatus::Ok);
  ASSERT_EQ(store->putSession("d3", {"P2", 100}), StoreStatus::Ok);
  EXPECT_EQ(store->findAccount("P1").value.tokenEpoch, 0);

  auto ended = store->endSession("d1", 50);
  ASSERT_TRUE(ended.ok());
  EXPECT_EQ(ended.value.playerId, "P1");
  EXPECT_EQ(ended.value.epoch, 1);
  EXPECT_EQ(store->findSession("d1").status, StoreStatus::NotFound);
  EXPECT_TRUE(store->findSession("d2").ok()) << "logout ends the one ticket";
  EXPECT_EQ(store->endSession("d1", 51).status, StoreStatus::NotFound);

  ASSERT_EQ(store->setPasswordHash("a@b.cd", "new", 60), StoreStatus::Ok);
  EXPECT_EQ(store->findAccount("P1").value.tokenEpoch, 2);
  EXPECT_EQ(store->findAccount("P2").value.tokenEpoch, 0);
  // The time bound is inclusive: a change at 60 is reported when asking since 60 and no longer
  // since 61. P2 never changed, so it is absent.
  auto since = store->tokenEpochsChangedSince(60);
  ASSERT_TRUE(since.ok());
  ASSERT_EQ(since.value.size(), 1u);
  EXPECT_EQ(since.value[0].playerId, "P1");
  EXPECT_EQ(since.value[0].epoch, 2);
  EXPECT_TRUE(store->tokenEpochsChangedSince(61).value.empty());
}

// Builds a ledger entry. A positive amount credits and a negative one debits; an entry with an
// empty ref may be repeated; cap lets a debit shrink to the balance instead of being refused.
CoinEntry coins(const std::string& player, const std::string& reason, std::int64_t amount,
                const std::string& ref = "", bool cap = false) {
  CoinEntry e;
  e.playerId = player;
  e.reason = reason;
  e.amount = amount;
  e.ref = ref;
  e.capAtBalance = cap;
  return e;
}

TEST_P(StoreContract, ABookingIsWholeOrNothingAndTheLedgerSumsToTheBalance) {
  account("P1");
  account("P2");
  // Both players use the same reason and ref, so a ref is unique per player, not across the whole
  // ledger. The alsoWrite values are stored together with the booking.
  CoinEntry first = coins("P1", "initial", 100, "account");
  first.alsoWrite = {{"Packs", ""}, {"Wheel", "7"}};
  auto booked = store->bookCoins({first, coins("P2", "initial", 50, "account")}, 5);
  ASSERT_TRUE(booked.ok());
  ASSERT_EQ(booked.value.size(), 2u);
  EXPECT_EQ(booked.value[0].balance, 100);
  EXPECT_EQ(store->getUserData("P1").value.at("Wheel").value, "7");
  EXPECT_EQ(store->getUserData("P1").value.at("Coins").value, "100");

  struct Case {
    const char* what;
    std::vector<CoinEntry> entries;
    StoreStatus expected;
  };
  // In each row the first entry would succeed alone and the second one fails. A store that wrote
  // entries as it went would leave P1 at 105 instead of 100. The debit of 51 is one more than P2's
  // 50.
  const std::vector<Case> refused = {
      {"a ref booked before",
       {coins("P1", "prize", 5, "m1"), coins("P2", "initial", 1, "account")},
       StoreStatus::Conflict},
      {"a debit past the balance",
       {coins("P1", "prize", 5, "m2"), coins("P2", "stake", -51, "m2")},
       StoreStatus::LimitExceeded},
      {"no such player",
       {coins("P1", "prize", 5, "m3"), coins("NOPE", "prize", 5, "m3")},
       StoreStatus::NotFound},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(store->bookCoins(c.entries, 6).status, c.expected);
    EXPECT_EQ(store->getUserData("P1").value.at("Coins").value, "100") << "nothing was booked";
    EXPECT_EQ(store->ledgerOf("P1").value.size(), 1u);
  }

  // P2 holds 50, so a capped debit of 80 becomes 50. The ledger has to record the reduced amount,
  // or its sum would no longer match the balance of 0.
  auto capped = store->bookCoins({coins("P2", "stake", -80, "m4", true)}, 7);
  ASSERT_TRUE(capped.ok());
  EXPECT_EQ(capped.value[0].amount, -50) << "a capped debit takes the whole balance";
  EXPECT_EQ(capped.value[0].balance, 0);
  // Two entries for one player in a single booking: the second has to start from the balance the
  // first one left, 100 + 3 = 103 and then 103 + 4 = 107, which is checked below as balanceAfter.
  ASSERT_TRUE(store->bookCoins({coins("P1", "wheel", 3), coins("P1", "wheel", 4)}, 8).ok())
      << "entries without a ref may repeat";
  for (const char* p : {"P1", "P2"}) {
    std::int64_t sum = 0;
    for (const auto& row : store->ledgerOf(p).value) sum += row.amount;
    EXPECT_EQ(sum, parseBalance(store->getUserData(p).value.at("Coins").value)) << p;
  }
  // The ledger comes back oldest first, so index 2 is the last wheel entry.
  const auto ledger = store->ledgerOf("P1").value;
  ASSERT_EQ(ledger.size(), 3u);
  EXPECT_EQ(ledger[2].balanceAfter, 107);
  EXPECT_EQ(ledger[2].at, 8);
  EXPECT_LT(ledger[1].id, ledger[2].id);
}

// Counts raised with a booking start from 0 when missing or unreadable and see the values the
// same entry wrote.
TEST_P(StoreContract, ABookingRaisesCountsInTheSameTransaction) {
  account("P1");
  ASSERT_EQ(store->updateUserData("P1", {{"Wins", "4"}, {"Odd", "x"}}, true, 1), StoreStatus::Ok);
  CoinEntry e = coins("P1", "prize", 10, "m1");
  e.alsoWrite = {{"Set", "7"}};
  // Wins goes from 4 to 5, the unreadable Odd counts as 0 and becomes 2, and the missing New
  // becomes 3. Set is written as 7 first and then raised to 8, so alsoWrite has to be applied
  // before alsoAdd.
  e.alsoAdd = {{"Wins", 1}, {"Odd", 2}, {"New", 3}, {"Set", 1}};
  ASSERT_TRUE(store->bookCoins({e}, 2).ok());
  const auto data = store->getUserData("P1").value;
  EXPECT_EQ(data.at("Wins").value, "5");
  EXPECT_EQ(data.at("Odd").value, "2");
  EXPECT_EQ(data.at("New").value, "3");
  EXPECT_EQ(data.at("Set").value, "8");
  EXPECT_EQ(store->bookCoins({e}, 3).status, StoreStatus::Conflict);
  EXPECT_EQ(store->getUserData("P1").value.at("Wins").value, "5") << "a refused booking adds none";
}

TEST_P(StoreContract, MatchRecordsAreKeptPerPlayerNewestFirstAndOldOnesDropped) {
  account("P1");
  account("P2");
  // The last argument is a cut-off: records that started before it are dropped, so 0 drops nothing
  // here. The record text is replaced, not added, when the match id is already known.
  ASSERT_EQ(store->putMatch({"m1", 10, {"P1", "P2"}, "{\"a\":1}"}, 0), StoreStatus::Ok);
  ASSERT_EQ(store->putMatch({"m2", 20, {"P1"}, "{\"b\":2}"}, 0), StoreStatus::Ok);
  ASSERT_EQ(store->putMatch({"m2", 20, {"P1"}, "{\"b\":3}"}, 0), StoreStatus::Ok)
      << "the same match is replaced";
  auto p1 = store->matchesOf("P1", 10).value;
  ASSERT_EQ(p1.size(), 2u);
  EXPECT_EQ(p1[0].matchId, "m2");
  EXPECT_EQ(p1[0].record, "{\"b\":3}");
  EXPECT_EQ(store->matchesOf("P1", 1).value.size(), 1u);
  EXPECT_EQ(store->matchesOf("P2", 10).value.size(), 1u);
  // A cut at 15 removes m1, which started at 10, for both of its players. P2 is left with m3 alone
  // and P1 with m2, which started at 20.
  ASSERT_EQ(store->putMatch({"m3", 30, {"P2"}, "{}"}, 15), StoreStatus::Ok);
  EXPECT_TRUE(store->matchesOf("P2", 10).value.size() == 1u &&
              store->matchesOf("P2", 10).value[0].matchId == "m3")
      << "m1 started before the cut";
  EXPECT_EQ(store->matchesOf("P1", 10).value.size(), 1u);
}

// Any bytes a player stores come back as they were, and text is matched exactly.
TEST_P(StoreContract, ValuesKeepEveryByteAndLookupsTakeInputAsData) {
  account("P1");
  // Holds a zero byte, both kinds of quotes, a backslash, SQL text and a two-byte character. The
  // length is passed explicitly, because building the string from the pointer alone would stop at
  // the zero byte; the minus one leaves out the terminator.
  constexpr char kOdd[] = "a\0b'\\\"; DROP TABLE accounts; --\xC3\xA9";
  const std::string odd(kOdd, sizeof kOdd - 1);
  ASSERT_EQ(store->updateUserData("P1", {{"k'\"", odd}}, true, 1), StoreStatus::Ok);
  EXPECT_EQ(store->getUserData("P1").value.at("k'\"").value, odd);
  // Pasted into a query, this id would match every account, and the percent sign below would do so
  // in a LIKE comparison. As bound or exactly compared values they match nothing.
  EXPECT_EQ(store->findAccount("P1' OR '1'='1").status, StoreStatus::NotFound);
  EXPECT_EQ(store->findByEmail("%").status, StoreStatus::NotFound);
  EXPECT_TRUE(store->findAccount("P1").ok());
  EXPECT_EQ(store->setDisplayName("P1", "Zoë \"Z\""), StoreStatus::Ok);
  EXPECT_EQ(store->findAccount("P1").value.displayName, "Zoë \"Z\"");
  EXPECT_EQ(store->setDisplayName("NOPE", "x"), StoreStatus::NotFound);
  EXPECT_TRUE(store->hasSocialLink("P1").ok());
  EXPECT_FALSE(store->hasSocialLink("P1").value);
}

// The names select the branch in SetUp; "sqlite" is handled by its final else.
INSTANTIATE_TEST_SUITE_P(Stores, StoreContract,
                         ::testing::Values("memory", "sqlite", "postgresql"));

TEST(SqliteStore, MigratesAnEmptyFileAndRefusesANewerSchema) {
  TempDir dir;
  const fs::path file = dir.path / "empty.db";
  std::ofstream(file).close();  // zero bytes
  { ASSERT_NE(openOrFail(file), nullptr); }
  sqlite3* db = nullptr;
  // A raw connection reads what the store left in the file. The store itself was a temporary and
  // is already closed.
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &st, nullptr);
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(st, 0), sqliteSchemaVersion());
  sqlite3_finalize(st);
  // WAL mode is recorded in the database file, so a new connection that never asked for it still
  // reports it.
  sqlite3_stmt* mode = nullptr;
  sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &mode, nullptr);
  ASSERT_EQ(sqlite3_step(mode), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(mode, 0)), "wal");
  sqlite3_finalize(mode);
  // Pretends that the file was written by a much later schema. Opening it has to fail rather than
  // work on tables it does not know.
  sqlite3_exec(db, "PRAGMA user_version=99", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  auto reopened = openSqliteStore(file.string());
  ASSERT_TRUE(std::holds_alternative<std::string>(reopened));
  EXPECT_NE(std::get<std::string>(reopened).find("newer"), std::string::npos);
}

// A database of the first schema (before the session index and token epochs) opens, migrates and
// keeps its data.
TEST(SqliteStore, AnOlderSchemaIsMigratedInPlace) {
  TempDir dir;
  const fs::path file = dir.path / "old.db";
  {
    auto store = openOrFail(file);
    // The rows are written under the current schema and stay in the file while the schema around
    // them is taken back.
    ASSERT_EQ(createEmailAccount(*store, "P1", "a@b.cd", "h"), StoreStatus::Ok);
    ASSERT_EQ(store->putSession("d1", {"P1", 100}), StoreStatus::Ok);
  }
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  // The indexes go before the columns, because SQLite refuses to drop a column that an index still
  // uses. Setting user_version to 1 is what makes the next open run the migrations.
  const char* downgrade =
      "DROP TABLE coin_ledger; DROP TABLE match_records; DROP TABLE match_players; "
      "DROP INDEX sessions_by_player; DROP INDEX accounts_by_epoch_change; ALTER TABLE accounts "
      "DROP COLUMN "
      "token_epoch; ALTER TABLE accounts DROP COLUMN epoch_changed_at; PRAGMA user_version=1";
  ASSERT_EQ(sqlite3_exec(db, downgrade, nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);

  auto store = openOrFail(file);
  ASSERT_NE(store, nullptr);
  EXPECT_EQ(store->findSession("d1").value.playerId, "P1");
  // Works only if the migration has restored the epoch columns, and ends the session that was
  // stored before it.
  ASSERT_EQ(store->setPasswordHash("a@b.cd", "h2", 10), StoreStatus::Ok);
  EXPECT_EQ(store->findSession("d1").status, StoreStatus::NotFound);
  store.reset();
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  // Asks the schema table whether the migration has created the session index again.
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_master WHERE name = 'sessions_by_player'", -1,
                     &st, nullptr);
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(st, 0), 1);
  sqlite3_finalize(st);
  sqlite3_close(db);
}

// Addresses stored before they were folded are folded, unless the folded one is taken.
TEST(SqliteStore, TheMigrationFoldsStoredEMailsAndStartsEveryEpochAtZero) {
  TempDir dir;
  const fs::path file = dir.path / "v2.db";
  { ASSERT_NE(openOrFail(file), nullptr); }
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  // Takes the schema back to version 2, which keeps sessions_by_player. The columns have to be
  // dropped before the inserts, because the account rows give three values without naming columns
  // and SQLite requires the counts to match.
  const char* downgrade = R"sql(
DROP TABLE coin_ledger;
DROP TABLE match_records;
DROP TABLE match_players;
DROP INDEX accounts_by_epoch_change;
ALTER TABLE accounts DROP COLUMN token_epoch;
ALTER TABLE accounts DROP COLUMN epoch_changed_at;
INSERT INTO accounts VALUES('P1', 'P1', 0), ('P2', 'P2', 0), ('P3', 'P3', 0);
INSERT INTO email_credentials VALUES('aBc@x.org', 'P1', 'h1', ''), ('abc@x.org', 'P2', 'h2', ''),
  ('Solo@x.org', 'P3', 'h3', '');
PRAGMA user_version=2;
)sql";
  ASSERT_EQ(sqlite3_exec(db, downgrade, nullptr, nullptr, nullptr), SQLITE_OK)
      << sqlite3_errmsg(db);
  sqlite3_close(db);

  auto store = openOrFail(file);
  ASSERT_NE(store, nullptr);
  EXPECT_EQ(store->findByEmail("solo@x.org").value.playerId, "P3");
  EXPECT_EQ(store->findByEmail("abc@x.org").value.playerId, "P2");
  EXPECT_EQ(store->findByEmail("aBc@x.org").value.playerId, "P1") << "its folded form was taken";
  EXPECT_EQ(store->findAccount("P1").value.tokenEpoch, 0);
}

// Overwrites part of the file's second half, where the tables' pages are.
void damage(const fs::path& file) {
  // Writes 512 bytes at every 4096 from the middle on, without changing the file's length. For a
  // file of 40960 bytes that is five blocks, from 20480 to 36864. Opening for both reading and
  // writing keeps the existing content instead of truncating it.
  const auto size = fs::file_size(file);
  std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
  for (auto at = size / 2; at + 512 < size; at += 4096) {
    f.seekp(static_cast<std::streamoff>(at));
    f << std::string(512, '\x5a');
  }
}

TEST(SqliteStore, ADamagedOrEmptiedDatabaseStopsTheOpenWithAClearReason) {
  TempDir dir;
  const fs::path file = dir.path / "zx.db";
  {
    auto store = openOrFail(file);
    // 400 accounts with 200-byte hashes make the file big enough for its second half to hold table
    // data.
    for (int i = 0; i < 400; ++i)
      ASSERT_EQ(createEmailAccount(*store, "P" + std::to_string(i),
                                   "p" + std::to_string(i) + "@x.org", std::string(200, 'h')),
                StoreStatus::Ok);
  }
  {
    // Checkpointed into the main file, so the damage below hits committed pages.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
    sqlite3_close(db);
  }
  damage(file);
  auto damaged = openSqliteStore(file.string());
  ASSERT_TRUE(std::holds_alternative<std::string>(damaged));
  EXPECT_NE(std::get<std::string>(damaged).find("restore it from a backup"), std::string::npos)
      << std::get<std::string>(damaged);

  const fs::path emptied = dir.path / "emptied.db";
  std::ofstream(emptied).close();
  // By default an empty file is set up as a new database. With expectSchema the caller says that
  // data should be there, so the same file becomes an error.
  SqliteOptions expecting;
  expecting.expectSchema = true;
  auto empty = openSqliteStore(emptied.string(), expecting);
  ASSERT_TRUE(std::holds_alternative<std::string>(empty));
  EXPECT_NE(std::get<std::string>(empty).find("empty"), std::string::npos);

  const fs::path dropped = dir.path / "dropped.db";
  { ASSERT_NE(openOrFail(dropped), nullptr); }
  // Dropping a table leaves user_version as it was, so the version check alone would accept this
  // file; the open has to look at the tables too.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(dropped.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "DROP TABLE user_data", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  auto missing = openSqliteStore(dropped.string());
  ASSERT_TRUE(std::holds_alternative<std::string>(missing));
  EXPECT_NE(std::get<std::string>(missing).find("tables"), std::string::npos);
}

TEST(SqliteStore, NotADatabaseIsAnErrorValue) {
  TempDir dir;
  const fs::path file = dir.path / "junk.db";
  // The content lacks SQLite's file header. The failure has to come back as the string alternative
  // of the result, not as an exception.
  std::ofstream(file) << std::string(4096, 'x');
  EXPECT_TRUE(std::holds_alternative<std::string>(openSqliteStore(file.string())));
}

TEST(SqliteStore, ReopenKeepsEveryUpdate) {
  TempDir dir;
  const fs::path file = dir.path / "zx.db";
  {
    auto store = openOrFail(file);
    ASSERT_EQ(createEmailAccount(*store, "P1", "a@b.cd", "h"), StoreStatus::Ok);
    // 200 updates go round 50 keys, so each key is written four times and the last write wins: k7
    // receives 7, 57, 107 and finally 157, which is 150 + 7.
    for (int i = 0; i < 200; ++i)
      ASSERT_EQ(
          store->updateUserData("P1", {{"k" + std::to_string(i % 50), std::to_string(i)}}, true, i),
          StoreStatus::Ok);
  }
  auto store = openOrFail(file);
  auto data = store->getUserData("P1").value;
  ASSERT_EQ(data.size(), 50u);
  for (int k = 0; k < 50; ++k)
    EXPECT_EQ(data.at("k" + std::to_string(k)).value, std::to_string(150 + k));
  EXPECT_EQ(store->findByEmail("a@b.cd").value.playerId, "P1");
}

// A child process acknowledges updates through a pipe and is killed with SIGKILL mid-burst;
// every update it acknowledged must be in the file afterwards.
TEST(SqliteStore, AcknowledgedUpdatesSurviveSigkill) {
  TempDir dir;
  const fs::path file = dir.path / "zx.db";
  {
    auto store = openOrFail(file);
    // Creates the account and closes the store before the fork, because a SQLite connection must
    // not be carried into a child process.
    NewAccount a;
    a.playerId = "P1";
    ASSERT_EQ(store->createAccount(a), StoreStatus::Ok);
  }
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(fds[0]);
    // The child opens its own connection. It leaves through _exit, which skips the destructors and
    // exit handlers inherited from the test process, and uses a different code for each step that
    // can fail.
    auto opened = openSqliteStore(file.string());
    if (!std::holds_alternative<std::unique_ptr<AccountStore>>(opened)) ::_exit(2);
    auto& store = std::get<std::unique_ptr<AccountStore>>(opened);
    for (std::uint32_t i = 0;; ++i) {
      if (store->updateUserData("P1", {{"n" + std::to_string(i), std::to_string(i)}}, true, i) !=
          StoreStatus::Ok)
        ::_exit(3);
      // The number is sent only after the update has returned Ok, so whatever the parent reads had
      // been acknowledged. Writes this small are atomic on a pipe, so the parent never sees half a
      // number.
      if (::write(fds[1], &i, sizeof i) != sizeof i) ::_exit(4);
    }
  }
  ::close(fds[1]);
  // With the parent's copy of the write end closed, the pipe reaches end of file once the child is
  // dead; otherwise the second read loop would wait forever.
  std::uint32_t acked = 0, last = 0;
  while (acked < 300 && ::read(fds[0], &last, sizeof last) == sizeof last) ++acked;
  ::kill(child, SIGKILL);
  while (::read(fds[0], &last, sizeof last) == sizeof last)
    ++acked;  // acks written before the kill
  ::close(fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  // Death by signal proves that the child was still writing. A normal exit would mean that its
  // open, update or write had failed.
  ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped on its own: " << status;
  ASSERT_GE(acked, 300u);
  auto store = openOrFail(file);
  auto data = store->getUserData("P1").value;
  // The numbers arrive in order from 0, so the count alone names the keys: 300 acks stand for n0
  // to n299. An update stored but not yet acknowledged may also be present and is not checked.
  for (std::uint32_t i = 0; i < acked; ++i)
    ASSERT_TRUE(data.count("n" + std::to_string(i))) << "lost ack " << i;
}

}  // namespace
}  // namespace zx::server
