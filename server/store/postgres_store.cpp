#include "server/store/postgres_store.h"

#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

#include <array>
#include <limits>

#include "server/store/pg_conn.h"
#include "server/store/postgres_pool.h"
#include "server/store/postgres_schema.h"

namespace zx::server {

namespace {

using pg::Param;

struct Statement {
  const char* name;
  const char* sql;
  bool readOnly;  // safe to send again on a new connection when the first was lost
};

// clang-format off
const Statement kPgCreateAccount{"zx_create_account",
    "WITH a AS (INSERT INTO accounts(player_id, display_name, created_at) "
    "  VALUES($1::text, $1::text, $2::bigint)), "
    "c AS (INSERT INTO custom_ids(custom_id, player_id) SELECT $3::text, $1::text "
    "  WHERE $3::text <> ''), "
    "e AS (INSERT INTO email_credentials(email, player_id, password_hash, username) "
    "  SELECT $4::text, $1::text, $5::text, $6::text WHERE $4::text <> ''), "
    "s AS (INSERT INTO social_links(provider, subject, player_id) "
    "  SELECT $7::text, $8::text, $1::text WHERE $8::text <> '') "
    "SELECT 1", false};
const Statement kPgFindAccount{"zx_find_account",
    "SELECT player_id, display_name, created_at, token_epoch FROM accounts "
    "WHERE player_id = $1::text", true};
const Statement kPgFindCustomId{"zx_find_custom_id",
    "SELECT player_id FROM custom_ids WHERE custom_id = $1::text", true};
const Statement kPgFindEmail{"zx_find_email",
    "SELECT player_id, password_hash FROM email_credentials WHERE email = $1::text", true};
const Statement kPgSetPassword{"zx_set_password",
    "SELECT zx_set_password($1::text, $2::text, $3::bigint)", false};
const Statement kPgFindSocial{"zx_find_social",
    "SELECT player_id FROM social_links WHERE provider = $1::text AND subject = $2::text", true};
const Statement kPgLinkSocial{"zx_link_social",
    "SELECT zx_link_social($1::text, $2::text, $3::text, $4::boolean)", false};
const Statement kPgSetDisplayName{"zx_set_display_name",
    "UPDATE accounts SET display_name = $2::text WHERE player_id = $1::text RETURNING 1", false};
const Statement kPgPutSession{"zx_put_session",
    "INSERT INTO sessions(ticket_digest, player_id, expires_at) "
    "VALUES($1::text, $2::text, $3::bigint) ON CONFLICT(ticket_digest) DO UPDATE "
    "SET player_id = excluded.player_id, expires_at = excluded.expires_at", false};
const Statement kPgFindSession{"zx_find_session",
    "SELECT player_id, expires_at FROM sessions WHERE ticket_digest = $1::text", true};
const Statement kPgDeleteExpired{"zx_delete_expired",
    "DELETE FROM sessions WHERE expires_at <= $1::bigint", false};
const Statement kPgEndSession{"zx_end_session",
    "SELECT out_player, out_epoch FROM zx_end_session($1::text, $2::bigint)", false};
const Statement kPgEpochsSince{"zx_epochs_since",
    "SELECT player_id, token_epoch, epoch_changed_at FROM accounts "
    "WHERE token_epoch > 0 AND epoch_changed_at >= $1::bigint", true};
const Statement kPgUpdateUserData{"zx_update_user_data",
    "SELECT zx_update_user_data($1::text, $2::jsonb, $3::boolean, $4::bigint, $5::bigint, "
    "$6::bigint)", false};
// No row: no such account; one row of NULLs: an account without data.
const Statement kPgGetUserData{"zx_get_user_data",
    "SELECT d.key, encode(d.value, 'hex'), d.last_updated, d.is_public FROM accounts a "
    "LEFT JOIN user_data d ON d.player_id = a.player_id WHERE a.player_id = $1::text", true};
const Statement kPgBookCoins{"zx_book_coins",
    "SELECT out_player, out_amount, out_balance FROM zx_book_coins($1::jsonb, $2::bigint)",
    false};
const Statement kPgLedgerOf{"zx_ledger_of",
    "SELECT id, player_id, reason, amount, balance_after, ref, created_at FROM coin_ledger "
    "WHERE player_id = $1::text ORDER BY id", true};
const Statement kPgHasSocialLink{"zx_has_social_link",
    "SELECT EXISTS(SELECT 1 FROM social_links WHERE player_id = $1::text)", true};
const Statement kPgPutMatch{"zx_put_match",
    "SELECT zx_put_match($1::text, $2::bigint, $3::text, $4::jsonb, $5::bigint)", false};
const Statement kPgMatchesOf{"zx_matches_of",
    "SELECT r.match_id, r.started_at, r.record FROM match_players p JOIN match_records r "
    "ON r.match_id = p.match_id WHERE p.player_id = $1::text "
    "ORDER BY p.started_at DESC LIMIT $2::bigint", true};
const Statement kPgAddFriend{"zx_add_friend",
    "WITH known AS (SELECT EXISTS(SELECT 1 FROM accounts WHERE player_id = $1::text) AND "
    "  EXISTS(SELECT 1 FROM accounts WHERE player_id = $2::text) AS found), "
    "added AS (INSERT INTO friends(player_id, friend_id) SELECT $1::text, $2::text FROM known "
    "  WHERE known.found ON CONFLICT DO NOTHING) "
    "SELECT found FROM known", false};
const Statement kPgRemoveFriend{"zx_remove_friend",
    "DELETE FROM friends WHERE player_id = $1::text AND friend_id = $2::text", false};
// No row: no such account; one row with NULL: no friends.
const Statement kPgFriendsOf{"zx_friends_of",
    "SELECT f.friend_id FROM accounts a LEFT JOIN friends f ON f.player_id = a.player_id "
    "WHERE a.player_id = $1::text ORDER BY f.seq", true};
// clang-format on

std::int64_t clampedLimit(std::size_t limit) {
  constexpr auto kMax = static_cast<std::size_t>(std::numeric_limits<std::int64_t>::max());
  return static_cast<std::int64_t>(limit > kMax ? kMax : limit);
}

// Values as hex, so that any bytes travel inside JSON.
nlohmann::json hexValues(const std::map<std::string, std::string>& values) {
  nlohmann::json out = nlohmann::json::object();
  for (const auto& [k, v] : values) out[k] = pg::hex(v);
  return out;
}

class PostgresAccountStore final : public AccountStore {
 public:
  PostgresAccountStore(pg::Target target, const PostgresOptions& o)
      : pool_(std::move(target), o.poolSize, std::chrono::milliseconds(o.reconnectPauseMs)) {}

  std::optional<std::string> open() {
    if (auto error = pool_.connectFirst(); !error.empty())
      return "cannot connect to PostgreSQL at " + pool_.where() + ": " + error;
    auto conn = pool_.borrow();
    if (!conn) return "cannot connect to PostgreSQL at " + pool_.where();
    if (auto error = migrate(*conn)) return error;
    spdlog::info("event=store_open store=postgresql where={} schema_version={}", pool_.where(),
                 pg::migrations().size());
    return std::nullopt;
  }

  StoreStatus createAccount(const NewAccount& a) override {
    return run(kPgCreateAccount,
               {pg::text(a.playerId), pg::number(a.createdAt), pg::text(a.customId),
                pg::text(a.email), pg::text(a.passwordHash), pg::text(a.username),
                pg::text(a.socialProvider), pg::text(a.socialSubject)})
        .status;
  }

  StoreResult<Account> findAccount(const std::string& playerId) override {
    auto r = run(kPgFindAccount, {pg::text(playerId)});
    if (!r.found()) return {r.notFoundOr(), {}};
    return {StoreStatus::Ok,
            Account{r.res.text(0, 0), r.res.text(0, 1), r.res.integer(0, 2), r.res.integer(0, 3)}};
  }

  StoreResult<std::string> findByCustomId(const std::string& customId) override {
    return single(kPgFindCustomId, {pg::text(customId)});
  }

  StoreResult<EmailCredential> findByEmail(const std::string& email) override {
    auto r = run(kPgFindEmail, {pg::text(email)});
    if (!r.found()) return {r.notFoundOr(), {}};
    return {StoreStatus::Ok, EmailCredential{r.res.text(0, 0), r.res.text(0, 1)}};
  }

  StoreStatus setPasswordHash(const std::string& email, const std::string& passwordHash,
                              std::int64_t now) override {
    auto r = run(kPgSetPassword, {pg::text(email), pg::text(passwordHash), pg::number(now)});
    if (!r.found()) return r.notFoundOr();
    return r.res.boolean(0, 0) ? StoreStatus::Ok : StoreStatus::NotFound;
  }

  StoreResult<std::string> findBySocial(const std::string& provider,
                                        const std::string& subject) override {
    return single(kPgFindSocial, {pg::text(provider), pg::text(subject)});
  }

  StoreStatus linkSocial(const std::string& playerId, const std::string& provider,
                         const std::string& subject, bool force) override {
    return statusOf(run(kPgLinkSocial, {pg::text(playerId), pg::text(provider), pg::text(subject),
                                        pg::boolean(force)}));
  }

  StoreStatus setDisplayName(const std::string& playerId, const std::string& displayName) override {
    auto r = run(kPgSetDisplayName, {pg::text(playerId), pg::text(displayName)});
    return r.found() ? StoreStatus::Ok : r.notFoundOr();
  }

  StoreStatus putSession(const std::string& digest, const Session& session) override {
    return run(kPgPutSession,
               {pg::text(digest), pg::text(session.playerId), pg::number(session.expiresAt)})
        .status;
  }

  StoreResult<Session> findSession(const std::string& digest) override {
    auto r = run(kPgFindSession, {pg::text(digest)});
    if (!r.found()) return {r.notFoundOr(), {}};
    return {StoreStatus::Ok, Session{r.res.text(0, 0), r.res.integer(0, 1)}};
  }

  StoreStatus removeExpiredSessions(std::int64_t now) override {
    return run(kPgDeleteExpired, {pg::number(now)}).status;
  }

  StoreResult<TokenEpoch> endSession(const std::string& digest, std::int64_t now) override {
    auto r = run(kPgEndSession, {pg::text(digest), pg::number(now)});
    if (!r.found()) return {r.notFoundOr(), {}};
    return {StoreStatus::Ok, TokenEpoch{r.res.text(0, 0), r.res.integer(0, 1), now}};
  }

  StoreResult<std::vector<TokenEpoch>> tokenEpochsChangedSince(std::int64_t since) override {
    auto r = run(kPgEpochsSince, {pg::number(since)});
    if (!r.ok()) return {r.status, {}};
    StoreResult<std::vector<TokenEpoch>> out;
    for (int i = 0; i < r.res.rows(); ++i)
      out.value.push_back(TokenEpoch{r.res.text(i, 0), r.res.integer(i, 1), r.res.integer(i, 2)});
    return out;
  }

  StoreStatus updateUserData(const std::string& playerId,
                             const std::map<std::string, std::string>& changes, bool isPublic,
                             std::int64_t now, const UserDataLimits& limits = {}) override {
    auto changesJson = jsonParam(hexValues(changes));
    if (!changesJson) return StoreStatus::IoError;
    return statusOf(
        run(kPgUpdateUserData,
            {pg::text(playerId), *changesJson, pg::boolean(isPublic), pg::number(now),
             pg::number(clampedLimit(limits.maxKeys)), pg::number(clampedLimit(limits.maxBytes))}));
  }

  StoreResult<StoredUserData> getUserData(const std::string& playerId) override {
    auto r = run(kPgGetUserData, {pg::text(playerId)});
    if (!r.found()) return {r.notFoundOr(), {}};
    StoreResult<StoredUserData> out;
    for (int i = 0; i < r.res.rows(); ++i)
      if (!r.res.isNull(i, 0))
        out.value[r.res.text(i, 0)] =
            StoredRecord{pg::unhex(r.res.text(i, 1)), r.res.integer(i, 2), r.res.boolean(i, 3)};
    return out;
  }

  StoreResult<std::vector<CoinBooking>> bookCoins(const std::vector<CoinEntry>& entries,
                                                  std::int64_t now) override {
    nlohmann::json list = nlohmann::json::array();
    for (const auto& e : entries)
      list.push_back({{"p", e.playerId},
                      {"r", e.reason},
                      {"a", e.amount},
                      {"f", e.ref},
                      {"c", e.capAtBalance},
                      {"w", hexValues(e.alsoWrite)},
                      {"d", e.alsoAdd}});
    auto entriesJson = jsonParam(list);
    if (!entriesJson) return {StoreStatus::IoError, {}};
    auto r = run(kPgBookCoins, {*entriesJson, pg::number(now)});
    if (!r.ok()) return {r.status, {}};
    StoreResult<std::vector<CoinBooking>> out;
    for (int i = 0; i < r.res.rows(); ++i)
      out.value.push_back(CoinBooking{r.res.text(i, 0), r.res.integer(i, 1), r.res.integer(i, 2)});
    return out;
  }

  StoreResult<std::vector<LedgerRow>> ledgerOf(const std::string& playerId) override {
    auto r = run(kPgLedgerOf, {pg::text(playerId)});
    if (!r.ok()) return {r.status, {}};
    StoreResult<std::vector<LedgerRow>> out;
    for (int i = 0; i < r.res.rows(); ++i)
      out.value.push_back(LedgerRow{r.res.integer(i, 0), r.res.text(i, 1), r.res.text(i, 2),
                                    r.res.integer(i, 3), r.res.integer(i, 4), r.res.text(i, 5),
                                    r.res.integer(i, 6)});
    return out;
  }

  StoreResult<bool> hasSocialLink(const std::string& playerId) override {
    auto r = run(kPgHasSocialLink, {pg::text(playerId)});
    if (!r.found()) return {r.notFoundOr(), false};
    return {StoreStatus::Ok, r.res.boolean(0, 0)};
  }

  StoreStatus putMatch(const StoredMatch& m, std::int64_t dropBefore) override {
    auto players = jsonParam(nlohmann::json(m.players));
    if (!players) return StoreStatus::IoError;
    return run(kPgPutMatch, {pg::text(m.matchId), pg::number(m.startedAt), pg::text(m.record),
                             *players, pg::number(dropBefore)})
        .status;
  }

  StoreResult<std::vector<StoredMatch>> matchesOf(const std::string& playerId,
                                                  std::size_t limit) override {
    auto r = run(kPgMatchesOf, {pg::text(playerId), pg::number(clampedLimit(limit))});
    if (!r.ok()) return {r.status, {}};
    StoreResult<std::vector<StoredMatch>> out;
    for (int i = 0; i < r.res.rows(); ++i)
      out.value.push_back(StoredMatch{r.res.text(i, 0), r.res.integer(i, 1), {}, r.res.text(i, 2)});
    return out;
  }

  StoreStatus addFriend(const std::string& playerId, const std::string& friendId) override {
    auto r = run(kPgAddFriend, {pg::text(playerId), pg::text(friendId)});
    if (!r.found()) return r.notFoundOr();
    return r.res.boolean(0, 0) ? StoreStatus::Ok : StoreStatus::NotFound;
  }

  StoreStatus removeFriend(const std::string& playerId, const std::string& friendId) override {
    return run(kPgRemoveFriend, {pg::text(playerId), pg::text(friendId)}).status;
  }

  StoreResult<std::vector<std::string>> friendsOf(const std::string& playerId) override {
    auto r = run(kPgFriendsOf, {pg::text(playerId)});
    if (!r.found()) return {r.notFoundOr(), {}};
    StoreResult<std::vector<std::string>> out;
    for (int i = 0; i < r.res.rows(); ++i)
      if (!r.res.isNull(i, 0)) out.value.push_back(r.res.text(i, 0));
    return out;
  }

 private:
  struct Outcome {
    StoreStatus status = StoreStatus::IoError;
    pg::Result res{nullptr};
    bool ok() const { return status == StoreStatus::Ok; }
    bool found() const { return ok() && res.rows() > 0; }
    StoreStatus notFoundOr() const { return ok() ? StoreStatus::NotFound : status; }
  };

  // One round trip on a borrowed connection. A read whose connection turns out to be lost is
  // sent once more on a fresh one; a write is not, since it may have committed.
  Outcome run(const Statement& st, const std::vector<Param>& params) {
    for (int attempt = 0; attempt < 2; ++attempt) {
      auto conn = pool_.borrow();
      if (!conn) return Outcome{};
      Outcome out;
      out.res = conn->execPrepared(st.name, st.sql, params);
      if (out.res.ok()) {
        out.status = StoreStatus::Ok;
        return out;
      }
      out.status = fromSqlstate(out.res.sqlstate());
      if (out.status != StoreStatus::IoError) return out;
      const bool lost = !conn->alive();
      spdlog::error("event=store_failed store=postgresql where={} op={} sqlstate={} reason=\"{}\"",
                    pool_.where(), st.name, out.res.sqlstate(),
                    lost ? conn->lastError() : out.res.message());
      if (!lost || !st.readOnly) return out;
    }
    return Outcome{};
  }

  static StoreStatus fromSqlstate(const std::string& state) {
    if (state == "23505") return StoreStatus::Conflict;  // unique_violation
    if (state == pg::kRaisedNotFound) return StoreStatus::NotFound;
    if (state == pg::kRaisedLimitExceeded) return StoreStatus::LimitExceeded;
    return StoreStatus::IoError;
  }

  static StoreStatus statusOf(const Outcome& r) {
    if (!r.found()) return r.notFoundOr();
    switch (r.res.integer(0, 0)) {
      case pg::kFnOk:
        return StoreStatus::Ok;
      case pg::kFnNotFound:
        return StoreStatus::NotFound;
      case pg::kFnConflict:
        return StoreStatus::Conflict;
      case pg::kFnLimitExceeded:
        return StoreStatus::LimitExceeded;
      default:
        return StoreStatus::IoError;
    }
  }

  StoreResult<std::string> single(const Statement& st, const std::vector<Param>& params) {
    auto r = run(st, params);
    if (!r.found()) return {r.notFoundOr(), {}};
    return {StoreStatus::Ok, r.res.text(0, 0)};
  }

  // Keys and ids that are not UTF-8 cannot be stored as PostgreSQL text.
  static std::optional<Param> jsonParam(const nlohmann::json& value) {
    try {
      return pg::json(value.dump());
    } catch (const nlohmann::json::exception&) {
      spdlog::warn("event=store_refused store=postgresql reason=\"text that is not UTF-8\"");
      return std::nullopt;
    }
  }

  // Each pending migration in its own transaction with its version, under a lock, so nodes
  // starting together migrate once.
  std::optional<std::string> migrate(pg::Conn& conn) {
    const auto all = pg::migrations();
    for (;;) {
      if (!conn.execFixed("BEGIN").ok()) return "cannot begin a migration: " + conn.lastError();
      auto done = [&](std::optional<std::string> error) -> std::optional<std::string> {
        if (error) {
          conn.execFixed("ROLLBACK");
          return error;
        }
        if (!conn.execFixed("COMMIT").ok()) return "cannot commit a migration: " + conn.lastError();
        return std::nullopt;
      };
      auto locked = conn.execFixed(
          "SELECT pg_advisory_xact_lock(hashtext('zandorix schema ' || current_schema()));"
          "CREATE TABLE IF NOT EXISTS zx_schema_version(version integer NOT NULL);"
          "SELECT coalesce(max(version), 0) FROM zx_schema_version");
      if (!locked.ok() || locked.rows() != 1)
        return done("cannot read the schema version: " + locked.message());
      const auto current = locked.integer(0, 0);
      if (current > static_cast<std::int64_t>(all.size()))
        return done("database schema " + std::to_string(current) + " is newer than this program (" +
                    std::to_string(all.size()) + ")");
      if (current == static_cast<std::int64_t>(all.size())) return done(std::nullopt);
      auto applied = conn.execFixed(all[static_cast<std::size_t>(current)]);
      if (!applied.ok())
        return done("migration to " + std::to_string(current + 1) +
                    " failed: " + applied.message());
      // The version is part of the transaction, so a failed migration leaves the old one.
      const std::string bump =
          "DELETE FROM zx_schema_version; INSERT INTO zx_schema_version VALUES(" +
          std::to_string(current + 1) + ")";  // a number we made, not input
      auto recorded = conn.execFixed(bump.c_str());
      if (!recorded.ok())
        return done("cannot record schema version " + std::to_string(current + 1));
      if (auto error = done(std::nullopt)) return error;
      spdlog::info("store: schema migrated to version {} (postgresql {})", current + 1,
                   pool_.where());
    }
  }

  pg::Pool pool_;
};

}  // namespace

std::variant<std::unique_ptr<AccountStore>, std::string> openPostgresStore(
    const std::string& connection, const PostgresOptions& options) {
  auto target = pg::parseTarget(connection);
  if (auto* e = std::get_if<std::string>(&target)) return *e;
  auto store =
      std::make_unique<PostgresAccountStore>(std::get<pg::Target>(std::move(target)), options);
  if (auto error = store->open()) return *error;
  return std::unique_ptr<AccountStore>(std::move(store));
}

int postgresSchemaVersion() { return static_cast<int>(pg::migrations().size()); }

}  // namespace zx::server
