/*
 * Tracks outstanding recovery codes and the mail cool-down per address. Both issuing paths sweep
 * stale entries, test the cool-down and then start a new one; the withdraw calls roll that start
 * back when the mail fails. Only digests are stored, so a submitted code is hashed before it is
 * compared, and a successful redeem drops the whole entry.
 */
#include "server/core/recovery_codes.h"

#include <sodium.h>

#include <algorithm>

#include "server/core/credentials.h"

namespace zx::server {

namespace {
// sodium_memcmp compares in constant time but takes a single length, so the sizes must be equal
// first.
bool sameDigest(const std::string& a, const std::string& b) {
  return a.size() == b.size() && sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}
}  // namespace

void RecoveryCodes::sweep(std::int64_t now) {
  for (auto it = entries_.begin(); it != entries_.end();) {
    std::erase_if(it->second.codes, [now](const Code& c) { return c.expiresAt <= now; });
    // An entry without codes must still outlive its cool-down, or asking again would succeed
    // early. Issued at 100 with a 60 second cool-down, it can go from 160 on.
    if (it->second.codes.empty() && it->second.issuedAt + cooldown_ <= now)
      it = entries_.erase(it);
    else
      ++it;
  }
}

RecoveryCodes::Entry& RecoveryCodes::startCooldown(const std::string& email, std::int64_t now) {
  Entry& e = entries_[email];
  // One step of history is kept for the withdraw calls: after issues at 100 and 200, withdrawing
  // puts issuedAt back to 100. A new entry goes back to kNever, which means no cool-down.
  e.previousIssuedAt = e.issuedAt;
  e.issuedAt = now;
  return e;
}

std::optional<std::string> RecoveryCodes::issue(const std::string& email, std::int64_t now) {
  sweep(now);
  if (retryAfter(email, now) > 0) return std::nullopt;
  Entry& e = startCooldown(email, now);
  const std::string code = randomHex(6);
  if (e.codes.size() >= kMaxOutstanding) e.codes.erase(e.codes.begin());
  e.codes.push_back(Code{ticketDigest(code), now + kTtlSeconds});
  return code;
}

bool RecoveryCodes::issueNothing(const std::string& email, std::int64_t now) {
  sweep(now);
  if (retryAfter(email, now) > 0) return false;
  startCooldown(email, now);
  return true;
}

void RecoveryCodes::withdraw(const std::string& email, const std::string& code) {
  auto it = entries_.find(email);
  if (it == entries_.end()) return;
  const std::string digest = ticketDigest(code);
  std::erase_if(it->second.codes, [&](const Code& c) { return sameDigest(c.digest, digest); });
  it->second.issuedAt = it->second.previousIssuedAt;
}

void RecoveryCodes::withdrawCooldown(const std::string& email) {
  auto it = entries_.find(email);
  if (it != entries_.end()) it->second.issuedAt = it->second.previousIssuedAt;
}

std::int64_t RecoveryCodes::retryAfter(const std::string& email, std::int64_t now) const {
  auto it = entries_.find(email);
  if (it == entries_.end()) return 0;
  // Issued at 100 with a cool-down of 60, now 130 gives 30. kNever is half the minimum, so this
  // sum does not overflow for ordinary times and clamps to 0.
  return std::max<std::int64_t>(0, it->second.issuedAt + cooldown_ - now);
}

bool RecoveryCodes::redeem(const std::string& email, const std::string& code, std::int64_t now) {
  auto it = entries_.find(email);
  if (it == entries_.end()) return false;
  auto& codes = it->second.codes;
  const std::string digest = ticketDigest(code);
  const bool match = std::any_of(codes.begin(), codes.end(), [&](const Code& c) {
    // redeem() does not sweep first, so expired codes may still be listed and are ruled out here.
    return c.expiresAt > now && sameDigest(c.digest, digest);
  });
  // A used code ends the recovery: the other codes go, and so does the cool-down, which only
  // guards the owner's mailbox against strangers (they could not have redeemed a code).
  if (match) {
    entries_.erase(it);
    return true;
  }
  return false;
}

}  // namespace zx::server
