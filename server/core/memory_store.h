/*
 * Holds all account data in standard containers owned by the object. One record per player bundles
 * the account, user data, friends and epoch change time, while separate maps take a custom id,
 * e-mail, social identity or ticket digest as the way in. Ledger rows and matches sit outside the
 * player records. Callers work through the AccountStore interface and get each outcome as a
 * StoreStatus or StoreResult.
 */
#pragma once
// AccountStore in memory: for tests and the multi-device harness. Nothing survives the object.

#include <map>
#include <string>
#include <vector>

#include "server/core/account_store.h"

namespace zx::server {

class InMemoryAccountStore final : public AccountStore {
 public:
  StoreStatus createAccount(const NewAccount& account) override;
  StoreResult<Account> findAccount(const std::string& playerId) override;
  StoreResult<std::string> findByCustomId(const std::string& customId) override;
  StoreResult<EmailCredential> findByEmail(const std::string& email) override;
  StoreStatus setPasswordHash(const std::string& email, const std::string& passwordHash,
                              std::int64_t now) override;
  StoreResult<std::string> findBySocial(const std::string& provider,
                                        const std::string& subject) override;
  StoreStatus linkSocial(const std::string& playerId, const std::string& provider,
                         const std::string& subject, bool force) override;
  StoreStatus setDisplayName(const std::string& playerId, const std::string& displayName) override;
  StoreStatus putSession(const std::string& ticketDigest, const Session& session) override;
  StoreResult<Session> findSession(const std::string& ticketDigest) override;
  StoreStatus removeExpiredSessions(std::int64_t now) override;
  StoreResult<TokenEpoch> endSession(const std::string& ticketDigest, std::int64_t now) override;
  StoreResult<std::vector<TokenEpoch>> tokenEpochsChangedSince(std::int64_t since) override;
  // Default arguments of virtual functions follow the static type: a call through AccountStore
  // uses the default declared there, not this one, so the two must agree.
  StoreStatus updateUserData(const std::string& playerId,
                             const std::map<std::string, std::string>& changes, bool isPublic,
                             std::int64_t now, const UserDataLimits& limits = {}) override;
  StoreResult<StoredUserData> getUserData(const std::string& playerId) override;
  StoreResult<std::vector<CoinBooking>> bookCoins(const std::vector<CoinEntry>& entries,
                                                  std::int64_t now) override;
  StoreResult<std::vector<LedgerRow>> ledgerOf(const std::string& playerId) override;
  StoreResult<bool> hasSocialLink(const std::string& playerId) override;
  StoreStatus putMatch(const StoredMatch& match, std::int64_t dropBefore) override;
  StoreResult<std::vector<StoredMatch>> matchesOf(const std::string& playerId,
                                                  std::size_t limit) override;
  StoreStatus addFriend(const std::string& playerId, const std::string& friendId) override;
  StoreStatus removeFriend(const std::string& playerId, const std::string& friendId) override;
  StoreResult<std::vector<std::string>> friendsOf(const std::string& playerId) override;

 private:
  struct Player {
    Account account;
    StoredUserData data;
    std::vector<std::string> friends;
    // Same clock as the `now` and `since` arguments; 0 until the epoch first changes.
    std::int64_t epochChangedAt = 0;
  };
  TokenEpoch bumpEpoch(Player& player, std::int64_t now);
  // Map nodes stay put, so a Player& handed to bumpEpoch() survives inserts of other players.
  std::map<std::string, Player> players_;
  std::map<std::string, std::string> byCustomId_;
  // Keys compare byte by byte: "A@x" and "a@x" are two entries unless the address is normalised
  // before it gets here.
  std::map<std::string, EmailCredential> byEmail_;
  // The separator keeps pairs apart: "ab" with "c" and "a" with "bc" would otherwise share the key
  // "abc". This holds while no provider name contains a newline.
  std::map<std::string, std::string> bySocial_;  // provider + '\n' + subject -> player id
  std::map<std::string, Session> sessions_;
  std::vector<LedgerRow> ledger_;
  std::map<std::string, StoredMatch> matches_;
};

}  // namespace zx::server
