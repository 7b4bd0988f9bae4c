#include "server/core/recovery_codes.h"

#include <sodium.h>

#include "server/core/credentials.h"

namespace zx::server {

std::string RecoveryCodes::issue(const std::string& email, std::int64_t now) {
  std::erase_if(codes_, [now](const auto& kv) { return kv.second.expiresAt <= now; });
  const std::string code = randomHex(6);
  codes_[email] = Entry{ticketDigest(code), now + kTtlSeconds, kMaxAttempts};
  return code;
}

bool RecoveryCodes::redeem(const std::string& email, const std::string& code, std::int64_t now) {
  auto it = codes_.find(email);
  if (it == codes_.end()) return false;
  Entry& e = it->second;
  const std::string digest = ticketDigest(code);
  const bool match = e.expiresAt > now && digest.size() == e.digest.size() &&
                     sodium_memcmp(digest.data(), e.digest.data(), digest.size()) == 0;
  if (match || --e.attemptsLeft <= 0 || e.expiresAt <= now) codes_.erase(it);
  return match;
}

}  // namespace zx::server
