#pragma once
// Password hashing (libsodium Argon2id), random session tickets and player ids, and the one
// form of an e-mail address that accounts are found by.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zx::server {

class PasswordHasher {
 public:
  PasswordHasher(std::uint64_t opsLimit, std::size_t memLimit);
  // crypto_pwhash_str text (salt and cost included); nullopt when out of memory.
  std::optional<std::string> hash(std::string_view password) const;
  bool verify(const std::string& storedHash, std::string_view password) const;
  // How many hashes were checked so far (every login costs one, whether the account exists or not).
  std::uint64_t checks() const { return checks_.load(std::memory_order_relaxed); }

 private:
  std::uint64_t opsLimit_;
  std::size_t memLimit_;
  mutable std::atomic<std::uint64_t> checks_{0};
};

// 32 random bytes as 64 hex characters.
std::string newSessionTicket();
// What the store keeps instead of the ticket itself (BLAKE2b, hex), so a copy of the database
// cannot be replayed as bearer tickets.
std::string ticketDigest(std::string_view ticket);
// 16 random hex characters, upper case (player ids).
std::string newPlayerId();
// n random bytes as lower-case hex.
std::string randomHex(std::size_t bytes);

// E-mail addresses are one account whatever the case of their ASCII letters: every lookup and
// every stored address uses this folded form.
std::string foldEmail(std::string_view email);

}  // namespace zx::server
