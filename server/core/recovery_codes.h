#pragma once
// One-time password recovery codes, sent by e-mail. Kept in memory only (a restart voids
// them; they live an hour anyway) and as digests.
// An address gets at most one mail per cool-down, so nobody can flood its mailbox, and a new
// code leaves the earlier ones valid: a stranger asking again cannot void the owner's code.
// Wrong tries void nothing either (a stranger could otherwise spoil the owner's code); the
// codes' 48 random bits and the per-address throttle in front of the route keep guessing
// hopeless.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zx::server {

class RecoveryCodes {
 public:
  static constexpr std::int64_t kTtlSeconds = 3600;
  static constexpr std::size_t kMaxOutstanding = 8;  // per address; the oldest goes first

  explicit RecoveryCodes(std::int64_t cooldownSeconds = 60) : cooldown_(cooldownSeconds) {}

  // A fresh code for `email`, or nothing while the address is in its cool-down.
  std::optional<std::string> issue(const std::string& email, std::int64_t now);
  // Starts the cool-down of an address that gets a mail without a code (no account uses it);
  // false while it is in its cool-down.
  bool issueNothing(const std::string& email, std::int64_t now);
  // Takes back a code whose mail could not be sent, and the cool-down it started.
  void withdraw(const std::string& email, const std::string& code);
  // Takes back the cool-down of issueNothing().
  void withdrawCooldown(const std::string& email);
  // Seconds until `email` may get another code (0: now).
  std::int64_t retryAfter(const std::string& email, std::int64_t now) const;
  // True once for any outstanding code before it expires; then every code of the address is
  // void.
  bool redeem(const std::string& email, const std::string& code, std::int64_t now);

 private:
  static constexpr std::int64_t kNever = std::numeric_limits<std::int64_t>::min() / 2;
  struct Code {
    std::string digest;
    std::int64_t expiresAt = 0;
  };
  struct Entry {
    std::vector<Code> codes;  // oldest first
    std::int64_t issuedAt = kNever;
    std::int64_t previousIssuedAt = kNever;
  };
  void sweep(std::int64_t now);
  Entry& startCooldown(const std::string& email, std::int64_t now);

  std::int64_t cooldown_;
  std::map<std::string, Entry> entries_;
};

}  // namespace zx::server
