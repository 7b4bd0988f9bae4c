/*
 * Keeps accounts, sessions, user data, coins, matches and friends in containers in process memory,
 * so all of it ends with the process. The player record is the centre: custom id, email and social
 * identity are side indexes that lead to a player id, and createAccount fills them together with
 * the record. Methods report through a StoreStatus, and lookups pair it with a value that is empty
 * unless the status is Ok. Methods that change several entries test their conditions before the
 * first lasting write, so a refusal leaves the stored data as it was. Times come in as arguments;
 * no clock is read here.
 */
#include "server/core/memory_store.h"

#include <algorithm>
#include <charconv>

namespace zx::server {

namespace {
// The newline keeps the two parts apart: "ab" with "c" and "a" with "bc" would otherwise give the
// same key. linkSocial also relies on it to match a whole provider name as a prefix.
std::string socialKey(const std::string& provider, const std::string& subject) {
  return provider + '\n' + subject;
}
}  // namespace

// Reads a stored value as a whole decimal number, and gives 0 for anything else. "-5" gives -5,
// while "", "12x", "+5" and a number too large for 64 bits all give 0.
std::int64_t parseBalance(const std::string& text) {
  std::int64_t v = 0;
  auto r = std::from_chars(text.data(), text.data() + text.size(), v);
  // The end pointer must be checked too: from_chars reports success on "12x" after reading just
  // the 12.
  return r.ec == std::errc() && r.ptr == text.data() + text.size() ? v : 0;
}

const char* describe(StoreStatus status) {
  switch (status) {
    case StoreStatus::Ok:
      return "ok";
    case StoreStatus::NotFound:
      return "not found";
    case StoreStatus::Conflict:
      return "conflict";
    case StoreStatus::IoError:
      return "storage error";
    case StoreStatus::LimitExceeded:
      return "limit exceeded";
  }
  // Reached only by a value outside the enumerators; without it such a value would run off the end
  // of the function.
  return "storage error";
}

// An empty custom id, email or social subject means the account has none, so it is neither
// compared nor indexed. One taken identifier refuses the whole account, and the tests all come
// before the first write.
StoreStatus InMemoryAccountStore::createAccount(const NewAccount& a) {
  if (players_.count(a.playerId) || (!a.customId.empty() && byCustomId_.count(a.customId)) ||
      (!a.email.empty() && byEmail_.count(a.email)) ||
      (!a.socialSubject.empty() && bySocial_.count(socialKey(a.socialProvider, a.socialSubject))))
    return StoreStatus::Conflict;
  players_[a.playerId].account = Account{a.playerId, a.playerId, a.createdAt};
  if (!a.customId.empty()) byCustomId_[a.customId] = a.playerId;
  if (!a.email.empty()) byEmail_[a.email] = EmailCredential{a.playerId, a.passwordHash};
  if (!a.socialSubject.empty())
    bySocial_[socialKey(a.socialProvider, a.socialSubject)] = a.playerId;
  return StoreStatus::Ok;
}

StoreResult<Account> InMemoryAccountStore::findAccount(const std::string& playerId) {
  auto it = players_.find(playerId);
  if (it == players_.end()) return {StoreStatus::NotFound, {}};
  return {StoreStatus::Ok, it->second.account};
}

StoreResult<std::string> InMemoryAccountStore::findByCustomId(const std::string& customId) {
  auto it = byCustomId_.find(customId);
  if (it == byCustomId_.end()) return {StoreStatus::NotFound, {}};
  return {StoreStatus::Ok, it->second};
}

StoreResult<EmailCredential> InMemoryAccountStore::findByEmail(const std::string& email) {
  auto it = byEmail_.find(email);
  if (it == byEmail_.end()) return {StoreStatus::NotFound, {}};
  return {StoreStatus::Ok, it->second};
}

// Raises the player's epoch by one and stamps the change with the caller's time, which is what
// tokenEpochsChangedSince filters on.
TokenEpoch InMemoryAccountStore::bumpEpoch(Player& player, std::int64_t now) {
  player.epochChangedAt = now;
  ++player.account.tokenEpoch;
  return TokenEpoch{player.account.playerId, player.account.tokenEpoch, now};
}

// A new password ends every session of the player and raises their token epoch. The email index
// holds the hash, so the player record is needed only for the epoch.
StoreStatus InMemoryAccountStore::setPasswordHash(const std::string& email,
                                                  const std::string& passwordHash,
                                                  std::int64_t now) {
  auto it = byEmail_.find(email);
  if (it == byEmail_.end()) return StoreStatus::NotFound;
  it->second.passwordHash = passwordHash;
  const std::string& player = it->second.playerId;
  std::erase_if(sessions_, [&](const auto& kv) { return kv.second.playerId == player; });
  if (auto p = players_.find(player); p != players_.end()) bumpEpoch(p->second, now);
  return StoreStatus::Ok;
}

StoreResult<TokenEpoch> InMemoryAccountStore::endSession(const std::string& ticketDigest,
                                                         std::int64_t now) {
  auto it = sessions_.find(ticketDigest);
  if (it == sessions_.end()) return {StoreStatus::NotFound, {}};
  // Looked up before the erase, because the erase invalidates the iterator that holds the player
  // id.
  auto player = players_.find(it->second.playerId);
  sessions_.erase(it);
  if (player == players_.end()) return {StoreStatus::NotFound, {}};
  return {StoreStatus::Ok, bumpEpoch(player->second, now)};
}

// The bound is inclusive: with `since` 100, a change stamped 100 is returned, so a caller that
// passes its last seen time may get the same epoch again. Players whose epoch is still 0 are left
// out.
StoreResult<std::vector<TokenEpoch>> InMemoryAccountStore::tokenEpochsChangedSince(
    std::int64_t since) {
  StoreResult<std::vector<TokenEpoch>> out;
  for (const auto& [id, p] : players_)
    if (p.account.tokenEpoch > 0 && p.epochChangedAt >= since)
      out.value.push_back(TokenEpoch{id, p.account.tokenEpoch, p.epochChangedAt});
  return out;
}

StoreResult<std::string> InMemoryAccountStore::findBySocial(const std::string& provider,
                                                            const std::string& subject) {
  auto it = bySocial_.find(socialKey(provider, subject));
  if (it == bySocial_.end()) return {StoreStatus::NotFound, {}};
  return {StoreStatus::Ok, it->second};
}

StoreStatus InMemoryAccountStore::linkSocial(const std::string& playerId,
                                             const std::string& provider,
                                             const std::string& subject, bool force) {
  if (!players_.count(playerId)) return StoreStatus::NotFound;
  // This creates an empty entry when the identity is new, so the player must be known to exist by
  // now. The Conflict return below leaves no empty entry behind, since it needs a holder that is
  // already set.
  auto& holder = bySocial_[socialKey(provider, subject)];
  if (!holder.empty() && holder != playerId && !force) return StoreStatus::Conflict;
  // A player holds one identity per provider: drop an older link of this player.
  for (auto it = bySocial_.begin(); it != bySocial_.end();) {
    const bool sameProvider = it->first.compare(0, provider.size() + 1, provider + '\n') == 0;
    // The entry being linked is skipped, because erasing it would leave `holder` dangling for the
    // assignment after the loop.
    if (sameProvider && it->second == playerId && it->first != socialKey(provider, subject))
      it = bySocial_.erase(it);
    else
      ++it;
  }
  holder = playerId;
  return StoreStatus::Ok;
}

StoreStatus InMemoryAccountStore::setDisplayName(const std::string& playerId,
                                                 const std::string& displayName) {
  auto it = players_.find(playerId);
  if (it == players_.end()) return StoreStatus::NotFound;
  it->second.account.displayName = displayName;
  return StoreStatus::Ok;
}

StoreStatus InMemoryAccountStore::putSession(const std::string& ticketDigest,
                                             const Session& session) {
  sessions_[ticketDigest] = session;
  return StoreStatus::Ok;
}

StoreResult<Session> InMemoryAccountStore::findSession(const std::string& ticketDigest) {
  auto it = sessions_.find(ticketDigest);
  if (it == sessions_.end()) return {StoreStatus::NotFound, {}};
  return {StoreStatus::Ok, it->second};
}

StoreStatus InMemoryAccountStore::removeExpiredSessions(std::int64_t now) {
  // A session whose expiresAt equals `now` counts as expired.
  std::erase_if(sessions_, [now](const auto& kv) { return kv.second.expiresAt <= now; });
  return StoreStatus::Ok;
}

// Applies all the changes or none. Each changed key takes the new time and the new `isPublic`,
// even if it was stored with another visibility; other keys stay untouched.
StoreStatus InMemoryAccountStore::updateUserData(const std::string& playerId,
                                                 const std::map<std::string, std::string>& changes,
                                                 bool isPublic, std::int64_t now,
                                                 const UserDataLimits& limits) {
  auto it = players_.find(playerId);
  if (it == players_.end()) return StoreStatus::NotFound;
  StoredUserData& data = it->second.data;
  std::size_t bytes = 0;
  for (const auto& [k, rec] : data) bytes += k.size() + rec.value.size();
  std::size_t keysAfter = data.size(), bytesAfter = bytes;
  for (const auto& [k, v] : changes) {
    auto old = data.find(k);
    if (old == data.end()) {
      ++keysAfter;
      bytesAfter += k.size() + v.size();
    } else {
      // A replaced key is already counted, so only the value's size changes. Adding before
      // subtracting is not needed: the old size is part of the sum, so the unsigned value can't
      // wrap.
      bytesAfter = bytesAfter - old->second.value.size() + v.size();
    }
  }
  // Data already over a limit may still be changed as long as it doesn't grow. With maxBytes 100
  // and 120 bytes stored, a change down to 110 passes, while one up to 121 is refused.
  if ((keysAfter > limits.maxKeys && keysAfter > data.size()) ||
      (bytesAfter > limits.maxBytes && bytesAfter > bytes))
    return StoreStatus::LimitExceeded;
  for (const auto& [k, v] : changes) data[k] = StoredRecord{v, now, isPublic};
  return StoreStatus::Ok;
}

StoreResult<StoredUserData> InMemoryAccountStore::getUserData(const std::string& playerId) {
  auto it = players_.find(playerId);
  if (it == players_.end()) return {StoreStatus::NotFound, {}};
  return {StoreStatus::Ok, it->second.data};
}

// Books all entries or none, in two passes: the first works out amounts and balances, the second
// writes them. The result has one booking per entry, in the same order, with the amount really
// moved.
StoreResult<std::vector<CoinBooking>> InMemoryAccountStore::bookCoins(
    const std::vector<CoinEntry>& entries, std::int64_t now) {
  // Worked out on copies first, so a refused entry leaves nothing written.
  std::map<std::string, std::int64_t> balances;
  std::vector<CoinBooking> booked;
  for (const auto& e : entries) {
    auto it = players_.find(e.playerId);
    if (it == players_.end()) return {StoreStatus::NotFound, {}};
    // An entry that repeats the player, reason and ref of a ledger row is answered with Conflict,
    // so a retried call doesn't book twice. An empty ref opts out of this test.
    const bool again = std::any_of(ledger_.begin(), ledger_.end(), [&](const LedgerRow& r) {
      return !e.ref.empty() && r.playerId == e.playerId && r.reason == e.reason && r.ref == e.ref;
    });
    if (again) return {StoreStatus::Conflict, {}};
    // The stored balance is read once per player; later entries build on the running one. From 50
    // coins, two entries of -30 give 20 and then, if the second is capped, -20 and 0.
    if (!balances.count(e.playerId)) {
      auto coins = it->second.data.find("Coins");
      balances[e.playerId] = coins == it->second.data.end() ? 0 : parseBalance(coins->second.value);
    }
    std::int64_t& balance = balances[e.playerId];
    std::int64_t amount = e.amount;
    // Without capAtBalance, one entry that can't be covered refuses the whole batch.
    if (balance + amount < 0) {
      if (!e.capAtBalance) return {StoreStatus::LimitExceeded, {}};
      amount = -balance;
    }
    balance += amount;
    booked.push_back({e.playerId, amount, balance});
  }
  // Nothing can be refused from here on, and booked[i] belongs to entries[i] because the first
  // pass pushed exactly one booking for each entry.
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const auto& e = entries[i];
    StoredUserData& data = players_[e.playerId].data;
    data["Coins"] = StoredRecord{std::to_string(booked[i].balance), now, true};
    for (const auto& [k, v] : e.alsoWrite) data[k] = StoredRecord{v, now, true};
    // Runs after alsoWrite, so a key in both is set first and then added to: written as "5" with 2
    // added, it ends as "7". A missing or unreadable value counts as 0.
    for (const auto& [k, add] : e.alsoAdd) {
      auto old = data.find(k);
      const std::int64_t was = old == data.end() ? 0 : parseBalance(old->second.value);
      data[k] = StoredRecord{std::to_string(was + add), now, true};
    }
    // Row numbers start at 1 and follow the ledger's size, which stays unique only while rows are
    // appended and not removed.
    ledger_.push_back(LedgerRow{static_cast<std::int64_t>(ledger_.size()) + 1, e.playerId, e.reason,
                                booked[i].amount, booked[i].balance, e.ref, now});
  }
  return {StoreStatus::Ok, std::move(booked)};
}

StoreResult<std::vector<LedgerRow>> InMemoryAccountStore::ledgerOf(const std::string& playerId) {
  StoreResult<std::vector<LedgerRow>> out;
  for (const auto& r : ledger_)
    if (r.playerId == playerId) out.value.push_back(r);
  return out;
}

StoreResult<bool> InMemoryAccountStore::hasSocialLink(const std::string& playerId) {
  for (const auto& [key, holder] : bySocial_)
    if (holder == playerId) return {StoreStatus::Ok, true};
  return {StoreStatus::Ok, false};
}

// Storing a match under a known id replaces it. The clean-up runs afterwards and covers the new
// match too, so one that started before `dropBefore` doesn't stay; one that started exactly then
// does.
StoreStatus InMemoryAccountStore::putMatch(const StoredMatch& match, std::int64_t dropBefore) {
  matches_[match.matchId] = match;
  std::erase_if(matches_,
                [dropBefore](const auto& kv) { return kv.second.startedAt < dropBefore; });
  return StoreStatus::Ok;
}

StoreResult<std::vector<StoredMatch>> InMemoryAccountStore::matchesOf(const std::string& playerId,
                                                                      std::size_t limit) {
  StoreResult<std::vector<StoredMatch>> out;
  for (const auto& [id, m] : matches_)
    if (std::find(m.players.begin(), m.players.end(), playerId) != m.players.end())
      out.value.push_back(m);
  // Newest first, and sorted before the cut, so `limit` drops the oldest matches.
  std::sort(out.value.begin(), out.value.end(),
            [](const StoredMatch& a, const StoredMatch& b) { return a.startedAt > b.startedAt; });
  if (out.value.size() > limit) out.value.resize(limit);
  return out;
}

// Both players must exist, but only the first one's list changes. Adding a friend twice is Ok and
// keeps the single entry in its place.
StoreStatus InMemoryAccountStore::addFriend(const std::string& playerId,
                                            const std::string& friendId) {
  auto it = players_.find(playerId);
  if (it == players_.end() || !players_.count(friendId)) return StoreStatus::NotFound;
  auto& list = it->second.friends;
  if (std::find(list.begin(), list.end(), friendId) == list.end()) list.push_back(friendId);
  return StoreStatus::Ok;
}

StoreStatus InMemoryAccountStore::removeFriend(const std::string& playerId,
                                               const std::string& friendId) {
  auto it = players_.find(playerId);
  if (it == players_.end()) return StoreStatus::NotFound;
  // Removing someone who isn't on the list changes nothing and is still Ok.
  std::erase(it->second.friends, friendId);
  return StoreStatus::Ok;
}

StoreResult<std::vector<std::string>> InMemoryAccountStore::friendsOf(const std::string& playerId) {
  auto it = players_.find(playerId);
  if (it == players_.end()) return {StoreStatus::NotFound, {}};
  return {StoreStatus::Ok, it->second.friends};
}

}  // namespace zx::server
