#pragma once
// Persistent state of the backend: accounts, credentials, social links, sessions, user data
// and friends. InMemoryAccountStore (server/core/memory_store.h) serves tests and the harness;
// SqliteAccountStore (server/store/sqlite_store.h) the server.
//
// Every write returns only after it is durable for that implementation (for SQLite: after its
// transaction committed), so a caller may acknowledge it. Failures are values: NotFound,
// Conflict (a unique key held by someone else), LimitExceeded (a per-player limit; nothing was
// written) or IoError (nothing was written).
// Called from the core's single thread only.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zx::server {

enum class StoreStatus { Ok, NotFound, Conflict, IoError, LimitExceeded };
const char* describe(StoreStatus status);

// The "Coins" value as a number; text that is none counts as 0.
std::int64_t parseBalance(const std::string& text);

template <class T>
struct StoreResult {
  StoreStatus status = StoreStatus::Ok;
  T value{};
  bool ok() const { return status == StoreStatus::Ok; }
};

struct Account {
  std::string playerId;
  std::string displayName;
  std::int64_t createdAt = 0;
  // Realtime tokens carry the epoch they were issued in; logging out and changing the
  // password raise it, which ends the tokens issued before.
  std::int64_t tokenEpoch = 0;
};

struct TokenEpoch {
  std::string playerId;
  std::int64_t epoch = 0;
  std::int64_t changedAt = 0;  // Unix seconds
};

struct NewAccount {
  std::string playerId;
  std::int64_t createdAt = 0;
  // At most one way in is set when the account is created; all unique across accounts.
  std::string customId;
  std::string email;
  std::string passwordHash;
  std::string username;
  std::string socialProvider;
  std::string socialSubject;
};

struct EmailCredential {
  std::string playerId;
  std::string passwordHash;
};

struct Session {
  std::string playerId;
  std::int64_t expiresAt = 0;
};

struct StoredRecord {
  std::string value;
  std::int64_t lastUpdated = 0;
  bool isPublic = true;
};
using StoredUserData = std::map<std::string, StoredRecord>;

// One change of a player's coins. The balance is the user-data value "Coins"; only these
// entries change it, each leaving a ledger row.
struct CoinEntry {
  std::string playerId;
  std::string reason;       // initial, stake, prize, wheel, advert, link, pack, phrase
  std::int64_t amount = 0;  // a credit is positive, a debit negative
  // The match, reward ticket or social identity the entry belongs to. A non-empty
  // (player, reason, ref) is booked at most once.
  std::string ref;
  // A debit the balance does not cover takes the whole balance instead of being refused (a
  // stake: the match goes on either way).
  bool capAtBalance = false;
  // Further user-data values written in the same transaction (a pack list, the wheel's time).
  std::map<std::string, std::string> alsoWrite;
  // User-data counts raised by these amounts in the same transaction (a match's statistics); a
  // count missing or unreadable counts from 0.
  std::map<std::string, std::int64_t> alsoAdd;
};

struct CoinBooking {
  std::string playerId;
  std::int64_t amount = 0;   // as booked (a capped debit may be smaller)
  std::int64_t balance = 0;  // after the entry
};

struct LedgerRow {
  std::int64_t id = 0;
  std::string playerId;
  std::string reason;
  std::int64_t amount = 0;
  std::int64_t balanceAfter = 0;
  std::string ref;
  std::int64_t at = 0;  // Unix seconds
};

// A finished or abandoned match as the referee recorded it (JSON text, see match_record.h).
struct StoredMatch {
  std::string matchId;
  std::int64_t startedAt = 0;
  std::vector<std::string> players;  // human players' ids
  std::string record;
};

// What one player may hold in user data; bytes count keys and values.
struct UserDataLimits {
  std::size_t maxKeys = std::numeric_limits<std::size_t>::max();
  std::size_t maxBytes = std::numeric_limits<std::size_t>::max();
};

class AccountStore {
 public:
  virtual ~AccountStore() = default;

  // Conflict when the player id, custom id, e-mail or social identity is taken.
  virtual StoreStatus createAccount(const NewAccount& account) = 0;
  virtual StoreResult<Account> findAccount(const std::string& playerId) = 0;
  virtual StoreResult<std::string> findByCustomId(const std::string& customId) = 0;
  virtual StoreResult<EmailCredential> findByEmail(const std::string& email) = 0;
  // Also ends every session of the account and raises its token epoch, in the same
  // transaction: whoever held a ticket or token from before must log in with the new password.
  virtual StoreStatus setPasswordHash(const std::string& email, const std::string& passwordHash,
                                      std::int64_t now) = 0;
  virtual StoreResult<std::string> findBySocial(const std::string& provider,
                                                const std::string& subject) = 0;
  // Links the identity to `playerId`. Conflict when another player holds it and !force;
  // with force it moves to `playerId`.
  virtual StoreStatus linkSocial(const std::string& playerId, const std::string& provider,
                                 const std::string& subject, bool force) = 0;
  virtual StoreStatus setDisplayName(const std::string& playerId,
                                     const std::string& displayName) = 0;

  virtual StoreStatus putSession(const std::string& ticketDigest, const Session& session) = 0;
  virtual StoreResult<Session> findSession(const std::string& ticketDigest) = 0;
  virtual StoreStatus removeExpiredSessions(std::int64_t now) = 0;
  // Logout: ends one session and raises its player's token epoch in one transaction; the
  // player and the new epoch. NotFound when there is no such session.
  virtual StoreResult<TokenEpoch> endSession(const std::string& ticketDigest, std::int64_t now) = 0;
  // Every player whose token epoch changed at or after `since`.
  virtual StoreResult<std::vector<TokenEpoch>> tokenEpochsChangedSince(std::int64_t since) = 0;

  // Merges `changes` into the player's data in one transaction. LimitExceeded, with nothing
  // written, when the result would exceed `limits` in keys or bytes and grow that count (so a
  // player over a lowered limit can still replace and shrink data).
  virtual StoreStatus updateUserData(const std::string& playerId,
                                     const std::map<std::string, std::string>& changes,
                                     bool isPublic, std::int64_t now,
                                     const UserDataLimits& limits = {}) = 0;
  virtual StoreResult<StoredUserData> getUserData(const std::string& playerId) = 0;

  // Books every entry in one transaction, in order. Conflict, with nothing written, when an
  // entry's (player, reason, ref) was booked before; LimitExceeded when a debit is more than
  // the balance (and not capped); NotFound when a player has no account.
  virtual StoreResult<std::vector<CoinBooking>> bookCoins(const std::vector<CoinEntry>& entries,
                                                          std::int64_t now) = 0;
  // The player's ledger, oldest first.
  virtual StoreResult<std::vector<LedgerRow>> ledgerOf(const std::string& playerId) = 0;
  // Whether a social identity is linked to the player.
  virtual StoreResult<bool> hasSocialLink(const std::string& playerId) = 0;

  // Keeps (or replaces) a match record; records started before `dropBefore` are removed.
  virtual StoreStatus putMatch(const StoredMatch& match, std::int64_t dropBefore) = 0;
  // The records of matches `playerId` played in, newest first, at most `limit`.
  virtual StoreResult<std::vector<StoredMatch>> matchesOf(const std::string& playerId,
                                                          std::size_t limit) = 0;

  virtual StoreStatus addFriend(const std::string& playerId, const std::string& friendId) = 0;
  virtual StoreStatus removeFriend(const std::string& playerId, const std::string& friendId) = 0;
  // In the order they were added.
  virtual StoreResult<std::vector<std::string>> friendsOf(const std::string& playerId) = 0;
};

}  // namespace zx::server
