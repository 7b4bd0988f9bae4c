/*
 * Wraps libsodium for stored passwords and session tickets, and builds player ids from the same
 * random source. Tickets and ids both come from randomHex, while a ticket is stored only through
 * ticketDigest.
 */
#include "server/core/credentials.h"

#include <sodium.h>

#include <cctype>
#include <string>

#include "server/core/crypto_util.h"

namespace zx::server {

PasswordHasher::PasswordHasher(std::uint64_t opsLimit, std::size_t memLimit)
    : opsLimit_(opsLimit), memLimit_(memLimit) {
  crypto::ensureInitialised();
}

std::optional<std::string> PasswordHasher::hash(std::string_view password) const {
  char out[crypto_pwhash_STRBYTES];
  // libsodium ends the text with a NUL inside the buffer, so the string built from it stops there.
  if (crypto_pwhash_str_alg(out, password.data(), password.size(), opsLimit_, memLimit_,
                            crypto_pwhash_ALG_ARGON2ID13) != 0)
    return std::nullopt;
  return std::string(out);
}

bool PasswordHasher::verify(const std::string& storedHash, std::string_view password) const {
  // Counted before the shape check, so a call with an empty stored hash counts too.
  checks_.fetch_add(1, std::memory_order_relaxed);
  // The buffer size includes the terminating NUL, so a text that long or longer cannot be a hash
  // made here.
  if (storedHash.empty() || storedHash.size() >= crypto_pwhash_STRBYTES) return false;
  return crypto_pwhash_str_verify(storedHash.c_str(), password.data(), password.size()) == 0;
}

std::string randomHex(std::size_t bytes) {
  crypto::ensureInitialised();
  std::string buf(bytes, '\0');
  randombytes_buf(buf.data(), buf.size());
  std::string out = crypto::hex(reinterpret_cast<const std::uint8_t*>(buf.data()), buf.size());
  // Wipes the raw bytes; the hex copy is the caller's to protect.
  sodium_memzero(buf.data(), buf.size());
  return out;
}

std::string newSessionTicket() { return randomHex(32); }

std::string ticketDigest(std::string_view ticket) {
  crypto::ensureInitialised();
  std::uint8_t out[32];
  // No key and no salt: the same ticket gives the same digest, so it can be looked up by it.
  crypto_generichash(out, sizeof out, reinterpret_cast<const unsigned char*>(ticket.data()),
                     ticket.size(), nullptr, 0);
  return crypto::hex(out, sizeof out);
}

std::string newPlayerId() {
  std::string id = randomHex(8);
  for (char& c : id) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return id;
}

std::string foldEmail(std::string_view email) {
  std::string out(email);
  // Only ASCII letters change, whatever the locale; bytes of UTF-8 sequences stay as they are.
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

}  // namespace zx::server
