/*
 * Keeps accounts, credentials, sessions, user data, friends, coins and match records in one SQLite
 * file behind the AccountStore interface. openSqliteStore hands the store out only after open()
 * has checked the file, brought its schema up to date and prepared the whole query table. From
 * then on a method fetches a prepared statement with q(), binds it and steps it, directly or
 * through run() and single(), which turn SQLite codes into a StoreStatus. Writes of several
 * statements sit in a sql::Transaction, and returning before commit() undoes them. The methods
 * share one connection and one set of statements, so calls must not overlap.
 */
#include "server/store/sqlite_store.h"

#include <spdlog/spdlog.h>

#include <array>

#include "server/store/sqlite_db.h"

namespace zx::server {

namespace {

// Migration i takes the schema from version i to i + 1. Append only; never edit a shipped one.
constexpr std::array<const char*, 4> kMigrations{
    R"sql(
CREATE TABLE accounts(
  player_id TEXT PRIMARY KEY,
  display_name TEXT NOT NULL,
  created_at INTEGER NOT NULL);
CREATE TABLE custom_ids(
  custom_id TEXT PRIMARY KEY,
  player_id TEXT NOT NULL);
CREATE TABLE email_credentials(
  email TEXT PRIMARY KEY,
  player_id TEXT NOT NULL UNIQUE,
  password_hash TEXT NOT NULL,
  username TEXT NOT NULL);
CREATE TABLE social_links(
  provider TEXT NOT NULL,
  subject TEXT NOT NULL,
  player_id TEXT NOT NULL,
  PRIMARY KEY(provider, subject));
CREATE INDEX social_links_by_player ON social_links(player_id, provider);
CREATE TABLE sessions(
  ticket_digest TEXT PRIMARY KEY,
  player_id TEXT NOT NULL,
  expires_at INTEGER NOT NULL);
CREATE INDEX sessions_by_expiry ON sessions(expires_at);
CREATE TABLE user_data(
  player_id TEXT NOT NULL,
  key TEXT NOT NULL,
  value TEXT NOT NULL,
  last_updated INTEGER NOT NULL,
  is_public INTEGER NOT NULL,
  PRIMARY KEY(player_id, key)) WITHOUT ROWID;
CREATE TABLE friends(
  player_id TEXT NOT NULL,
  friend_id TEXT NOT NULL,
  PRIMARY KEY(player_id, friend_id));
)sql",
    // A password change ends the player's sessions.
    R"sql(
CREATE INDEX sessions_by_player ON sessions(player_id);
)sql",
    // Realtime tokens end with logout and password changes; e-mail addresses are kept folded
    // to lower case (an address whose folded form is taken stays as it was).
    R"sql(
ALTER TABLE accounts ADD COLUMN token_epoch INTEGER NOT NULL DEFAULT 0;
ALTER TABLE accounts ADD COLUMN epoch_changed_at INTEGER NOT NULL DEFAULT 0;
CREATE INDEX accounts_by_epoch_change ON accounts(epoch_changed_at) WHERE token_epoch > 0;
UPDATE OR IGNORE email_credentials SET email = lower(email) WHERE email <> lower(email);
)sql",
    // Coins change only through ledger entries; every match leaves a record.
    R"sql(
CREATE TABLE coin_ledger(
  id INTEGER PRIMARY KEY,
  player_id TEXT NOT NULL,
  reason TEXT NOT NULL,
  amount INTEGER NOT NULL,
  balance_after INTEGER NOT NULL,
  ref TEXT NOT NULL,
  created_at INTEGER NOT NULL);
CREATE UNIQUE INDEX coin_ledger_once ON coin_ledger(player_id, reason, ref) WHERE ref <> '';
CREATE INDEX coin_ledger_by_player ON coin_ledger(player_id, id);
CREATE TABLE match_records(
  match_id TEXT PRIMARY KEY,
  started_at INTEGER NOT NULL,
  record TEXT NOT NULL);
CREATE INDEX match_records_by_start ON match_records(started_at);
CREATE TABLE match_players(
  player_id TEXT NOT NULL,
  match_id TEXT NOT NULL,
  started_at INTEGER NOT NULL,
  PRIMARY KEY(player_id, match_id));
)sql",
};

// Each value is an index into both kQueries and q_, so a new entry must stand at the same position
// here and in kQueries. kQueryCount has to stay last because it sizes both arrays. A missing
// string would not fail to compile: the array would end in a null pointer.
enum Q {
  kInsertAccount,
  kInsertCustomId,
  kInsertEmail,
  kInsertSocial,
  kFindAccount,
  kFindCustomId,
  kFindEmail,
  kSetPassword,
  kDeleteSessionsOfEmail,
  kBumpEpochOfEmail,
  kBumpEpoch,
  kDeleteSession,
  kEpochsSince,
  kFindSocial,
  kDeleteSocialOfPlayer,
  kUpsertSocial,
  kSetDisplayName,
  kPutSession,
  kFindSession,
  kDeleteExpired,
  kUpsertData,
  kGetData,
  kDataTotals,
  kAddFriend,
  kRemoveFriend,
  kFriends,
  kBalance,
  kValueOf,
  kInsertLedger,
  kLedgerOf,
  kSocialOfPlayer,
  kPutMatch,
  kPutMatchPlayer,
  kDropMatches,
  kDropMatchPlayers,
  kMatchesOf,
  kQueryCount
};

// Same order as Q. Parameters are numbered, so one bound value can serve twice: in the first query
// ?1 is both the player id and the initial display name. The data totals cast to BLOB because
// length() of a TEXT value counts characters, while the limits are in bytes.
constexpr std::array<const char*, kQueryCount> kQueries{
    "INSERT INTO accounts(player_id, display_name, created_at) VALUES(?1, ?1, ?2)",
    "INSERT INTO custom_ids(custom_id, player_id) VALUES(?1, ?2)",
    "INSERT INTO email_credentials(email, player_id, password_hash, username) VALUES(?1, ?2, ?3, "
    "?4)",
    "INSERT INTO social_links(provider, subject, player_id) VALUES(?1, ?2, ?3)",
    "SELECT player_id, display_name, created_at, token_epoch FROM accounts WHERE player_id = ?1",
    "SELECT player_id FROM custom_ids WHERE custom_id = ?1",
    "SELECT player_id, password_hash FROM email_credentials WHERE email = ?1",
    "UPDATE email_credentials SET password_hash = ?2 WHERE email = ?1",
    "DELETE FROM sessions WHERE player_id = (SELECT player_id FROM email_credentials WHERE email = "
    "?1)",
    "UPDATE accounts SET token_epoch = token_epoch + 1, epoch_changed_at = ?2 "
    "WHERE player_id = (SELECT player_id FROM email_credentials WHERE email = ?1)",
    "UPDATE accounts SET token_epoch = token_epoch + 1, epoch_changed_at = ?2 WHERE player_id = ?1",
    "DELETE FROM sessions WHERE ticket_digest = ?1",
    "SELECT player_id, token_epoch, epoch_changed_at FROM accounts WHERE token_epoch > 0 AND "
    "epoch_changed_at >= ?1",
    "SELECT player_id FROM social_links WHERE provider = ?1 AND subject = ?2",
    "DELETE FROM social_links WHERE player_id = ?1 AND provider = ?2",
    "INSERT INTO social_links(provider, subject, player_id) VALUES(?1, ?2, ?3) "
    "ON CONFLICT(provider, subject) DO UPDATE SET player_id = excluded.player_id",
    "UPDATE accounts SET display_name = ?2 WHERE player_id = ?1",
    "INSERT OR REPLACE INTO sessions(ticket_digest, player_id, expires_at) VALUES(?1, ?2, ?3)",
    "SELECT player_id, expires_at FROM sessions WHERE ticket_digest = ?1",
    "DELETE FROM sessions WHERE expires_at <= ?1",
    "INSERT INTO user_data(player_id, key, value, last_updated, is_public) VALUES(?1, ?2, ?3, ?4, "
    "?5) "
    "ON CONFLICT(player_id, key) DO UPDATE SET value = excluded.value, last_updated = "
    "excluded.last_updated, "
    "is_public = excluded.is_public",
    "SELECT key, value, last_updated, is_public FROM user_data WHERE player_id = ?1",
    "SELECT count(*), coalesce(sum(length(CAST(key AS BLOB)) + length(CAST(value AS BLOB))), 0) "
    "FROM user_data WHERE player_id = ?1",
    "INSERT OR IGNORE INTO friends(player_id, friend_id) VALUES(?1, ?2)",
    "DELETE FROM friends WHERE player_id = ?1 AND friend_id = ?2",
    "SELECT friend_id FROM friends WHERE player_id = ?1 ORDER BY rowid",
    "SELECT value FROM user_data WHERE player_id = ?1 AND key = 'Coins'",
    "SELECT value FROM user_data WHERE player_id = ?1 AND key = ?2",
    "INSERT INTO coin_ledger(player_id, reason, amount, balance_after, ref, created_at) "
    "VALUES(?1, ?2, ?3, ?4, ?5, ?6)",
    "SELECT id, player_id, reason, amount, balance_after, ref, created_at FROM coin_ledger "
    "WHERE player_id = ?1 ORDER BY id",
    "SELECT 1 FROM social_links WHERE player_id = ?1 LIMIT 1",
    "INSERT OR REPLACE INTO match_records(match_id, started_at, record) VALUES(?1, ?2, ?3)",
    "INSERT OR IGNORE INTO match_players(player_id, match_id, started_at) VALUES(?1, ?2, ?3)",
    "DELETE FROM match_records WHERE started_at < ?1",
    "DELETE FROM match_players WHERE started_at < ?1",
    "SELECT r.match_id, r.started_at, r.record FROM match_players p JOIN match_records r "
    "ON r.match_id = p.match_id WHERE p.player_id = ?1 ORDER BY p.started_at DESC LIMIT ?2",
};

// The low byte of an extended result code is the primary code, so every kind of constraint failure
// is caught by one test. For example SQLITE_CONSTRAINT_UNIQUE is 2067, and 2067 & 0xFF is 19,
// which is SQLITE_CONSTRAINT. Anything else that is neither a row nor the end counts as an I/O
// error.
StoreStatus fromStep(int rc) {
  if (rc == SQLITE_DONE || rc == SQLITE_ROW) return StoreStatus::Ok;
  if ((rc & 0xFF) == SQLITE_CONSTRAINT) return StoreStatus::Conflict;
  return StoreStatus::IoError;
}

// Methods that call each other, such as linkSocial and findBySocial, work inside the same
// transaction because they use the same connection. Public methods that open a transaction are
// therefore not called from within another one.
class SqliteAccountStore final : public AccountStore {
 public:
  // Returns nothing on success, otherwise the reason as text. The order matters: the integrity and
  // schema checks come before the first step that changes the file, so a damaged or unexpectedly
  // empty database is reported and not migrated over.
  std::optional<std::string> open(const std::string& path, const SqliteOptions& o) {
    std::string error;
    if (db_.open(path, error) != SQLITE_OK) return "cannot open " + path + ": " + error;
    // Set before the first statement, so that the checks below also wait for a lock held by
    // another connection instead of failing at once.
    sqlite3_busy_timeout(db_.get(), o.busyTimeoutMs);
    if (auto e = checkIntegrity()) return e;
    // Must run before migrate(), which would fill an empty file with fresh tables and hide that
    // the old data is gone.
    if (auto e = checkSchemaPresent(o.expectSchema)) return e;
    if (auto e = enableWal()) return e;
    // SQLite does not change this setting inside a transaction, so it is set before migrate()
    // opens one. The migrations then already commit with the chosen durability.
    if (db_.execFixed(o.fullSync ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=NORMAL",
                      error) != SQLITE_OK)
      return "cannot set synchronous: " + error;
    if (auto e = migrate()) return e;
    // Preparing resolves table and column names, so it needs the newest schema and comes after
    // migrate(). A query that does not fit the schema is thus found at start and not at its first
    // use.
    for (int i = 0; i < kQueryCount; ++i)
      if (q_[i].prepare(db_, kQueries[i]) != SQLITE_OK)
        return "cannot prepare a query: " + db_.lastError();
    return std::nullopt;
  }

  // Writes the account and whichever identities are given as one unit. If the player id, custom
  // id, e-mail or social subject is already taken, the primary key or unique constraint gives
  // Conflict, and the rows written before it are rolled back too. An empty identity field means
  // that the account has none of that kind, and no row is written for it.
  StoreStatus createAccount(const NewAccount& a) override {
    sql::Transaction tx(db_);
    if (!tx.begun()) return io("begin");
    StoreStatus s = run(q(kInsertAccount).bind(1, a.playerId).bind(2, a.createdAt));
    if (s == StoreStatus::Ok && !a.customId.empty())
      s = run(q(kInsertCustomId).bind(1, a.customId).bind(2, a.playerId));
    if (s == StoreStatus::Ok && !a.email.empty())
      s = run(q(kInsertEmail)
                  .bind(1, a.email)
                  .bind(2, a.playerId)
                  .bind(3, a.passwordHash)
                  .bind(4, a.username));
    if (s == StoreStatus::Ok && !a.socialSubject.empty())
      s = run(
          q(kInsertSocial).bind(1, a.socialProvider).bind(2, a.socialSubject).bind(3, a.playerId));
    // Leaves without commit(), so the account row does not survive a conflict on one of its
    // identities.
    if (s != StoreStatus::Ok) return s;
    return tx.commit() ? StoreStatus::Ok : io("commit");
  }

  // Also serves as the existence check of other methods, which pass its status on: NotFound for an
  // unknown player, IoError for a failed read.
  StoreResult<Account> findAccount(const std::string& playerId) override {
    sql::Stmt& st = q(kFindAccount).bind(1, playerId);
    const int rc = st.step();
    if (rc == SQLITE_ROW) {
      Account a{st.text(0), st.text(1), st.integer(2), st.integer(3)};
      // Ends the read once the columns are taken. A statement left standing on a row would keep
      // its read open on the connection.
      st.finish();
      return {StoreStatus::Ok, std::move(a)};
    }
    // SQLITE_DONE without a row means that the query worked and matched nothing; only other codes
    // are logged as failures.
    return {rc == SQLITE_DONE ? StoreStatus::NotFound : io("find account"), {}};
  }

  StoreResult<std::string> findByCustomId(const std::string& customId) override {
    return single(q(kFindCustomId).bind(1, customId));
  }

  // The lookup compares the address exactly as given. Stored addresses are folded to lower case,
  // so the caller has to fold the address before asking.
  StoreResult<EmailCredential> findByEmail(const std::string& email) override {
    sql::Stmt& st = q(kFindEmail).bind(1, email);
    const int rc = st.step();
    if (rc == SQLITE_ROW) {
      EmailCredential c{st.text(0), st.text(1)};
      st.finish();
      return {StoreStatus::Ok, std::move(c)};
    }
    return {rc == SQLITE_DONE ? StoreStatus::NotFound : io("find e-mail"), {}};
  }

  // Changes the hash, deletes the player's sessions and raises the token epoch in one transaction,
  // so there is no moment when the new password is stored but the old sessions still count. The
  // time goes into epoch_changed_at, which is how tokenEpochsChangedSince later finds the change.
  StoreStatus setPasswordHash(const std::string& email, const std::string& passwordHash,
                              std::int64_t now) override {
    sql::Transaction tx(db_);
    if (!tx.begun()) return io("begin");
    StoreStatus s = run(q(kSetPassword).bind(1, email).bind(2, passwordHash));
    if (s != StoreStatus::Ok) return s;
    // An UPDATE that matches no row still succeeds, so the change count tells whether the address
    // exists. It has to be read before the next write, because it describes only the latest one.
    if (sqlite3_changes(db_.get()) == 0) return StoreStatus::NotFound;
    s = run(q(kDeleteSessionsOfEmail).bind(1, email));
    if (s == StoreStatus::Ok) s = run(q(kBumpEpochOfEmail).bind(1, email).bind(2, now));
    if (s != StoreStatus::Ok) return s;
    return tx.commit() ? StoreStatus::Ok : io("commit");
  }

  StoreResult<std::string> findBySocial(const std::string& provider,
                                        const std::string& subject) override {
    return single(q(kFindSocial).bind(1, provider).bind(2, subject));
  }

  // Leaves the player with exactly one subject for this provider. A subject held by another player
  // gives Conflict unless force is set; linking a subject that the player already holds succeeds.
  StoreStatus linkSocial(const std::string& playerId, const std::string& provider,
                         const std::string& subject, bool force) override {
    sql::Transaction tx(db_);
    if (!tx.begun()) return io("begin");
    if (auto acc = findAccount(playerId); !acc.ok()) return acc.status;
    auto holder = findBySocial(provider, subject);
    // NotFound is the normal case of a free subject and goes on; only a failed read stops here.
    if (holder.status == StoreStatus::IoError) return holder.status;
    if (holder.ok() && holder.value != playerId && !force) return StoreStatus::Conflict;
    // The primary key covers provider and subject, not the player, so the old link has to be
    // deleted by hand. If A holds s1 and links s2, the delete removes s1 and the upsert adds s2.
    // If B held s2 and force is set, the upsert rewrites B's row to name A, so B loses the link.
    StoreStatus s = run(q(kDeleteSocialOfPlayer).bind(1, playerId).bind(2, provider));
    if (s == StoreStatus::Ok)
      s = run(q(kUpsertSocial).bind(1, provider).bind(2, subject).bind(3, playerId));
    if (s != StoreStatus::Ok) return s;
    return tx.commit() ? StoreStatus::Ok : io("commit");
  }

  StoreStatus setDisplayName(const std::string& playerId, const std::string& displayName) override {
    const StoreStatus s = run(q(kSetDisplayName).bind(1, playerId).bind(2, displayName));
    if (s != StoreStatus::Ok) return s;
    // SQLite counts matched rows, even if the new name equals the old one, so zero means that
    // there is no such player.
    return sqlite3_changes(db_.get()) == 0 ? StoreStatus::NotFound : StoreStatus::Ok;
  }

  // Storing a digest a second time replaces the player and the expiry of the earlier row.
  StoreStatus putSession(const std::string& digest, const Session& session) override {
    return run(q(kPutSession).bind(1, digest).bind(2, session.playerId).bind(3, session.expiresAt));
  }

  // Does not look at the clock: a session past its expiry is still returned until
  // removeExpiredSessions deletes it, so the caller compares expiresAt itself.
  StoreResult<Session> findSession(const std::string& digest) override {
    sql::Stmt& st = q(kFindSession).bind(1, digest);
    const int rc = st.step();
    if (rc == SQLITE_ROW) {
      Session session{st.text(0), st.integer(1)};
      st.finish();
      return {StoreStatus::Ok, std::move(session)};
    }
    return {rc == SQLITE_DONE ? StoreStatus::NotFound : io("find session"), {}};
  }

  // The bound is inclusive: a session whose expiry equals now is removed. Having nothing to remove
  // is also Ok.
  StoreStatus removeExpiredSessions(std::int64_t now) override {
    return run(q(kDeleteExpired).bind(1, now));
  }

  // Deletes this one session and raises the epoch of its player; rows of the player's other
  // sessions stay. An unknown digest gives NotFound and changes nothing.
  StoreResult<TokenEpoch> endSession(const std::string& digest, std::int64_t now) override {
    sql::Transaction tx(db_);
    if (!tx.begun()) return {io("begin"), {}};
    auto session = findSession(digest);
    if (!session.ok()) return {session.status, {}};
    StoreStatus s = run(q(kDeleteSession).bind(1, digest));
    if (s == StoreStatus::Ok) s = run(q(kBumpEpoch).bind(1, session.value.playerId).bind(2, now));
    if (s != StoreStatus::Ok) return {s, {}};
    // Read after the bump and inside the transaction, so the result carries the new epoch: an
    // account at epoch 4 is reported with 5.
    auto account = findAccount(session.value.playerId);
    if (!account.ok()) return {account.status, {}};
    if (!tx.commit()) return {io("commit"), {}};
    return {StoreStatus::Ok, TokenEpoch{account.value.playerId, account.value.tokenEpoch, now}};
  }

  // The bound is inclusive, so asking again with the time of the last seen change returns that
  // change once more rather than missing another one from the same instant. Players whose epoch
  // was never raised are left out; that condition in the query also lets SQLite use the partial
  // index accounts_by_epoch_change.
  StoreResult<std::vector<TokenEpoch>> tokenEpochsChangedSince(std::int64_t since) override {
    StoreResult<std::vector<TokenEpoch>> out;
    sql::Stmt& st = q(kEpochsSince).bind(1, since);
    int rc;
    while ((rc = st.step()) == SQLITE_ROW)
      out.value.push_back(TokenEpoch{st.text(0), st.integer(1), st.integer(2)});
    // A read that breaks off midway returns an empty list with the error and not the rows
    // collected so far, so a partial list is not mistaken for the whole.
    if (rc != SQLITE_DONE) return {io("read token epochs"), {}};
    return out;
  }

  // Inserts or overwrites the given keys and leaves the player's other keys alone. All keys of one
  // call get the same time and the same visibility, also those that were stored with another
  // visibility before.
  StoreStatus updateUserData(const std::string& playerId,
                             const std::map<std::string, std::string>& changes, bool isPublic,
                             std::int64_t now, const UserDataLimits& limits = {}) override {
    sql::Transaction tx(db_);
    if (!tx.begun()) return io("begin");
    if (auto acc = findAccount(playerId); !acc.ok()) return acc.status;
    // Measured inside the transaction, before and after the writes, so the check and the
    // update are one step; going over rolls the writes back.
    const auto before = dataTotals(playerId);
    if (!before) return io("user data totals");
    for (const auto& [k, v] : changes) {
      const StoreStatus s = run(q(kUpsertData)
                                    .bind(1, playerId)
                                    .bind(2, k)
                                    .bind(3, v)
                                    .bind(4, now)
                                    .bind(5, std::int64_t{isPublic ? 1 : 0}));
      if (s != StoreStatus::Ok) return s;
    }
    const auto after = dataTotals(playerId);
    if (!after) return io("user data totals");
    // A limit may be reached but not passed, and only growth is refused. With maxKeys 100, going
    // from 99 to 100 keys passes and from 100 to 101 fails. A player already at 120 can still
    // overwrite values, since 120 is not more than before, but cannot add a key. Bytes follow the
    // same rule, so an oversized player can always shrink.
    if ((after->keys > limits.maxKeys && after->keys > before->keys) ||
        (after->bytes > limits.maxBytes && after->bytes > before->bytes))
      return StoreStatus::LimitExceeded;
    return tx.commit() ? StoreStatus::Ok : io("commit");
  }

  // The account is looked up first to tell an unknown player, who gives NotFound, from a known one
  // without data, who gives an empty map.
  StoreResult<StoredUserData> getUserData(const std::string& playerId) override {
    if (auto acc = findAccount(playerId); !acc.ok()) return {acc.status, {}};
    StoreResult<StoredUserData> out;
    sql::Stmt& st = q(kGetData).bind(1, playerId);
    int rc;
    while ((rc = st.step()) == SQLITE_ROW)
      out.value[st.text(0)] = StoredRecord{st.text(1), st.integer(2), st.integer(3) != 0};
    if (rc != SQLITE_DONE) return {io("read user data"), {}};
    return out;
  }

  // Books the entries in order and all or none. Later entries see the balance left by earlier
  // ones: from 100 coins, two entries of -60 leave 40 after the first, and the second then fails
  // the whole batch, or takes only 40 if it has capAtBalance. The results stand in the order of
  // the entries.
  StoreResult<std::vector<CoinBooking>> bookCoins(const std::vector<CoinEntry>& entries,
                                                  std::int64_t now) override {
    sql::Transaction tx(db_);
    if (!tx.begun()) return {io("begin"), {}};
    StoreResult<std::vector<CoinBooking>> out;
    for (const auto& e : entries) {
      auto booked = book(e, now);
      // One refused entry ends the batch without commit, so bookings that had already succeeded in
      // this call disappear as well.
      if (!booked.ok()) return {booked.status, {}};
      out.value.push_back(booked.value);
    }
    if (!tx.commit()) return {io("commit"), {}};
    return out;
  }

  // Rows come in id order, so the bookings read from first to last. There is no account check: an
  // unknown player gives an empty list.
  StoreResult<std::vector<LedgerRow>> ledgerOf(const std::string& playerId) override {
    StoreResult<std::vector<LedgerRow>> out;
    sql::Stmt& st = q(kLedgerOf).bind(1, playerId);
    int rc;
    while ((rc = st.step()) == SQLITE_ROW)
      out.value.push_back(LedgerRow{st.integer(0), st.text(1), st.text(2), st.integer(3),
                                    st.integer(4), st.text(5), st.integer(6)});
    if (rc != SQLITE_DONE) return {io("read the ledger"), {}};
    return out;
  }

  StoreResult<bool> hasSocialLink(const std::string& playerId) override {
    sql::Stmt& st = q(kSocialOfPlayer).bind(1, playerId);
    const int rc = st.step();
    // One row answers the question, so the statement is ended here whatever the result; rc keeps
    // the outcome for the tests below.
    st.finish();
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) return {io("social link lookup"), false};
    return {StoreStatus::Ok, rc == SQLITE_ROW};
  }

  // Stores a match and, in the same transaction, drops those that started before dropBefore. A
  // match that started exactly at dropBefore stays. Both tables carry started_at, so one cutoff
  // removes a match and its player rows together. The dropping comes first, so the match being
  // stored is kept by this call whatever its own start time.
  StoreStatus putMatch(const StoredMatch& m, std::int64_t dropBefore) override {
    sql::Transaction tx(db_);
    if (!tx.begun()) return io("begin");
    StoreStatus s = run(q(kDropMatches).bind(1, dropBefore));
    if (s == StoreStatus::Ok) s = run(q(kDropMatchPlayers).bind(1, dropBefore));
    if (s == StoreStatus::Ok)
      s = run(q(kPutMatch).bind(1, m.matchId).bind(2, m.startedAt).bind(3, m.record));
    // After the first failure the remaining players are skipped, and the status check below drops
    // the whole match. A player named twice is stored once, because the insert ignores an existing
    // pair.
    for (const auto& player : m.players)
      if (s == StoreStatus::Ok)
        s = run(q(kPutMatchPlayer).bind(1, player).bind(2, m.matchId).bind(3, m.startedAt));
    if (s != StoreStatus::Ok) return s;
    return tx.commit() ? StoreStatus::Ok : io("commit");
  }

  // Newest first, at most limit records; a limit of 0 gives none. The players field of each result
  // stays empty, since the query does not read the other participants.
  StoreResult<std::vector<StoredMatch>> matchesOf(const std::string& playerId,
                                                  std::size_t limit) override {
    StoreResult<std::vector<StoredMatch>> out;
    sql::Stmt& st = q(kMatchesOf).bind(1, playerId).bind(2, static_cast<std::int64_t>(limit));
    int rc;
    while ((rc = st.step()) == SQLITE_ROW)
      out.value.push_back(StoredMatch{st.text(0), st.integer(1), {}, st.text(2)});
    if (rc != SQLITE_DONE) return {io("read match records"), {}};
    return out;
  }

  // Friendship is stored in one direction: this adds friendId to the list of playerId and not the
  // reverse. Both accounts must exist. Adding the same friend again is ignored and still Ok.
  StoreStatus addFriend(const std::string& playerId, const std::string& friendId) override {
    if (auto a = findAccount(playerId); !a.ok()) return a.status;
    if (auto b = findAccount(friendId); !b.ok()) return b.status;
    return run(q(kAddFriend).bind(1, playerId).bind(2, friendId));
  }

  // Removes only this direction. A pair that was not stored, or an unknown player, is also Ok, so
  // the call can be repeated.
  StoreStatus removeFriend(const std::string& playerId, const std::string& friendId) override {
    return run(q(kRemoveFriend).bind(1, playerId).bind(2, friendId));
  }

  // Sorted by rowid, which gives the friends in the order they were added.
  StoreResult<std::vector<std::string>> friendsOf(const std::string& playerId) override {
    if (auto a = findAccount(playerId); !a.ok()) return {a.status, {}};
    StoreResult<std::vector<std::string>> out;
    sql::Stmt& st = q(kFriends).bind(1, playerId);
    int rc;
    while ((rc = st.step()) == SQLITE_ROW) out.value.push_back(st.text(0));
    if (rc != SQLITE_DONE) return {io("read friends"), {}};
    return out;
  }

 private:
  // Serving from a damaged file would hand out wrong data; a restore from backup is the fix.
  std::optional<std::string> checkIntegrity() {
    // quick_check answers with one row reading "ok", or with rows that describe the damage, of
    // which the first is enough for the message. If the step itself fails, the connection's error
    // text takes the place of the verdict and is reported in the same way.
    sql::Stmt check;
    if (check.prepare(db_, "PRAGMA quick_check") != SQLITE_OK)
      return "the database cannot be checked (" + db_.lastError() + "); restore it from a backup";
    const int rc = check.step();
    const std::string verdict = rc == SQLITE_ROW ? check.text(0) : db_.lastError();
    check.finish();
    if (verdict != "ok")
      return "the database fails its integrity check (" + verdict + "); restore it from a backup";
    return std::nullopt;
  }

  // Every table the schema version promises, and a schema at all where one was expected.
  std::optional<std::string> checkSchemaPresent(bool expected) {
    // A new file has user_version 0. Version 0 without tables is a fresh start, unless the caller
    // expects data. Version 0 with some of the tables passes here, but the first migration then
    // fails on CREATE TABLE and leaves the file as it was.
    sql::Stmt version;
    if (version.prepare(db_, "PRAGMA user_version") != SQLITE_OK || version.step() != SQLITE_ROW)
      return "cannot read the schema version: " + db_.lastError();
    const auto current = version.integer(0);
    version.finish();
    // A migration that adds a table must also extend this name list and the expected count below;
    // otherwise its loss would go unnoticed at start. Versions 1 to 3 have the seven tables of the
    // first migration, and the fourth adds three more.
    sql::Stmt tables;
    if (tables.prepare(
            db_,
            "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name IN "
            "('accounts', 'custom_ids', 'email_credentials', 'social_links', 'sessions', "
            "'user_data', 'friends', 'coin_ledger', 'match_records', 'match_players')") !=
            SQLITE_OK ||
        tables.step() != SQLITE_ROW)
      return "cannot read the schema: " + db_.lastError();
    const auto found = tables.integer(0);
    tables.finish();
    // The ledger and the match records came with schema version 4.
    const std::int64_t kTables = current >= 4 ? 10 : 7;
    if (current == 0 && found == 0) {
      if (expected)
        return "the database is empty although this data folder held one; restore it from a backup";
      return std::nullopt;
    }
    if (current > 0 && found != kTables)
      return "the database has schema version " + std::to_string(current) + " but only " +
             std::to_string(found) + " of its " + std::to_string(kTables) +
             " tables; restore it from a backup";
    return std::nullopt;
  }

  std::optional<std::string> enableWal() {
    sql::Stmt wal;
    if (wal.prepare(db_, "PRAGMA journal_mode=WAL") != SQLITE_OK || wal.step() != SQLITE_ROW)
      return "cannot set the journal mode: " + db_.lastError();
    const std::string mode = wal.text(0);
    wal.finish();
    // Without WAL (e.g. a file system without shared memory) commits stay durable against a
    // process kill with the rollback journal, only slower; say so rather than refuse.
    if (mode != "wal") spdlog::warn("store: journal mode is {} instead of wal", mode);
    return std::nullopt;
  }

  // Runs the missing steps one by one, each in its own transaction. A file at version 2 gets
  // kMigrations[2] and is recorded as 3, then kMigrations[3] and is recorded as 4. A file already
  // at 4 runs none. If a step fails, the earlier ones stay recorded, and the next start goes on
  // from there.
  std::optional<std::string> migrate() {
    sql::Stmt version;
    if (version.prepare(db_, "PRAGMA user_version") != SQLITE_OK || version.step() != SQLITE_ROW)
      return "cannot read the schema version: " + db_.lastError();
    const auto current = version.integer(0);
    version.finish();
    // A file written by a newer program is refused, because this one cannot know what its schema
    // means.
    if (current > static_cast<std::int64_t>(kMigrations.size()))
      return "database schema " + std::to_string(current) + " is newer than this program (" +
             std::to_string(kMigrations.size()) + ")";
    for (auto v = current; v < static_cast<std::int64_t>(kMigrations.size()); ++v) {
      sql::Transaction tx(db_);
      std::string error;
      if (!tx.begun()) return "cannot begin a migration: " + db_.lastError();
      if (db_.execFixed(kMigrations[static_cast<std::size_t>(v)], error) != SQLITE_OK)
        return "migration to " + std::to_string(v + 1) + " failed: " + error;
      // user_version is part of the transaction, so a failed migration leaves the old version.
      const std::string bump =
          "PRAGMA user_version=" + std::to_string(v + 1);  // a number we made, not input
      if (db_.execFixed(bump.c_str(), error) != SQLITE_OK || !tx.commit())
        return "cannot record schema version " + std::to_string(v + 1);
      spdlog::info("store: schema migrated to version {}", v + 1);
    }
    return std::nullopt;
  }

  // Resetting first makes the statement usable whatever state its last use left it in. There is
  // one statement per query, so fetching the same one again ends a read still running on it; a
  // loop over rows must not call a method that uses its own query.
  sql::Stmt& q(Q which) { return q_[which].reset(); }

  // One entry inside the caller's transaction.
  StoreResult<CoinBooking> book(const CoinEntry& e, std::int64_t now) {
    // Refused here because the tables have no foreign keys: without this check a booking for an
    // unknown player would be stored.
    if (auto acc = findAccount(e.playerId); !acc.ok()) return {acc.status, {}};
    auto coins = single(q(kBalance).bind(1, e.playerId));
    // A player without a stored balance has 0 coins and is no error.
    if (!coins.ok() && coins.status != StoreStatus::NotFound) return {coins.status, {}};
    const std::int64_t balance = coins.ok() ? parseBalance(coins.value) : 0;
    std::int64_t amount = e.amount;
    // The balance never goes below zero through a debit. With 30 coins and an amount of -50, the
    // entry is refused with LimitExceeded, or, with capAtBalance, booked as -30 with a balance of
    // 0. The ledger and the result show the amount really booked and not the one asked for.
    if (balance + amount < 0) {
      if (!e.capAtBalance) return {StoreStatus::LimitExceeded, {}};
      amount = -balance;
    }
    const CoinBooking booked{e.playerId, amount, balance + amount};
    // The unique index on player, reason and ref makes a repeated booking with the same ref fail
    // with Conflict, so a retry does not pay twice. Entries without a ref are outside that index
    // and may repeat.
    StoreStatus s = run(q(kInsertLedger)
                            .bind(1, e.playerId)
                            .bind(2, e.reason)
                            .bind(3, amount)
                            .bind(4, booked.balance)
                            .bind(5, e.ref)
                            .bind(6, now));
    if (s == StoreStatus::Ok)
      s = putValue(e.playerId, "Coins", std::to_string(booked.balance), now);
    for (const auto& [k, v] : e.alsoWrite)
      if (s == StoreStatus::Ok) s = putValue(e.playerId, k, v, now);
    // Runs after alsoWrite and reads the stored value each time, so a key in both is first set and
    // then increased. A key not stored yet is no error.
    for (const auto& [k, add] : e.alsoAdd) {
      if (s != StoreStatus::Ok) break;
      auto old = single(q(kValueOf).bind(1, e.playerId).bind(2, k));
      if (!old.ok() && old.status != StoreStatus::NotFound) return {old.status, {}};
      s = putValue(e.playerId, k, std::to_string(parseBalance(old.value) + add), now);
    }
    if (s != StoreStatus::Ok) return {s, {}};
    return {StoreStatus::Ok, booked};
  }

  // Stores the value as public, also if the key was private before. The limits of updateUserData
  // are not checked here, but these values count in its totals.
  StoreStatus putValue(const std::string& playerId, const std::string& key,
                       const std::string& value, std::int64_t now) {
    return run(q(kUpsertData)
                   .bind(1, playerId)
                   .bind(2, key)
                   .bind(3, value)
                   .bind(4, now)
                   .bind(5, std::int64_t{1}));
  }

  // Size of a player's user data as the limits measure it: "Coins" with the value "250" counts as
  // one key and 5 + 3 = 8 bytes.
  struct DataTotals {
    std::size_t keys = 0;
    std::size_t bytes = 0;
  };
  std::optional<DataTotals> dataTotals(const std::string& playerId) {
    sql::Stmt& st = q(kDataTotals).bind(1, playerId);
    // An aggregate query gives one row even for a player without data, with both totals 0, so the
    // absence of a row is a failure and not an empty result.
    if (st.step() != SQLITE_ROW) return std::nullopt;
    DataTotals t{static_cast<std::size_t>(st.integer(0)), static_cast<std::size_t>(st.integer(1))};
    st.finish();
    return t;
  }

  // For statements that return no rows, where a single step does all the work. A conflict is an
  // ordinary answer for the caller and is not logged; an I/O error is.
  StoreStatus run(sql::Stmt& st) {
    const StoreStatus s = fromStep(st.step());
    if (s == StoreStatus::IoError) io("write");
    return s;
  }

  // For queries with one text column and at most one row of interest. Ends the statement before
  // returning, so the caller can write straight away.
  StoreResult<std::string> single(sql::Stmt& st) {
    const int rc = st.step();
    if (rc == SQLITE_ROW) {
      std::string value = st.text(0);
      st.finish();
      return {StoreStatus::Ok, std::move(value)};
    }
    return {rc == SQLITE_DONE ? StoreStatus::NotFound : io("lookup"), {}};
  }

  // Logs and returns IoError so that it can stand in a return. The text is the connection's latest
  // error, so call it before running another statement.
  StoreStatus io(const char* what) {
    spdlog::error("store: {} failed: {}", what, db_.lastError());
    return StoreStatus::IoError;
  }

  // Declared before q_ on purpose: members are destroyed in reverse order, so the statements go
  // before the connection they belong to.
  sql::Db db_;
  std::array<sql::Stmt, kQueryCount> q_;
};

}  // namespace

// The result holds either a ready store or the reason why there is none. On failure the
// half-opened store is destroyed here and does not reach the caller.
std::variant<std::unique_ptr<AccountStore>, std::string> openSqliteStore(
    const std::string& path, const SqliteOptions& options) {
  auto store = std::make_unique<SqliteAccountStore>();
  if (auto error = store->open(path, options)) return *error;
  return std::unique_ptr<AccountStore>(std::move(store));
}

// The number of migrations is the schema version, so appending one raises it without another edit.
int sqliteSchemaVersion() { return static_cast<int>(kMigrations.size()); }

}  // namespace zx::server
