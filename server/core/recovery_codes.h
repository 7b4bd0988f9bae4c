#pragma once
// One-time password recovery codes, sent by e-mail. Kept in memory only (a restart voids
// them; they live an hour anyway) and as digests, with a few attempts per code.

#include <cstdint>
#include <map>
#include <string>

namespace zx::server {

class RecoveryCodes {
 public:
  static constexpr std::int64_t kTtlSeconds = 3600;
  static constexpr int kMaxAttempts = 5;

  // A fresh code for `email`, replacing any earlier one.
  std::string issue(const std::string& email, std::int64_t now);
  // True once for the right code before it expires; wrong tries use up the code's attempts.
  bool redeem(const std::string& email, const std::string& code, std::int64_t now);

 private:
  struct Entry {
    std::string digest;
    std::int64_t expiresAt = 0;
    int attemptsLeft = kMaxAttempts;
  };
  std::map<std::string, Entry> codes_;
};

}  // namespace zx::server
