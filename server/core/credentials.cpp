/*
 * Hashes and checks passwords with libsodium, makes random tickets and player ids, and folds and
 * validates e-mail addresses. Tickets and ids are both drawn through randomHex, and a ticket's
 * digest is a plain hash, so the same ticket gives the same digest again. The e-mail check splits
 * the address into local part and domain, then hands each to a small matcher that works on the
 * text alone. The hasher's only changing state is an atomic counter.
 */
#include "server/core/credentials.h"

#include <sodium.h>

#include <cctype>
#include <string>

#include "server/core/crypto_util.h"

namespace zx::server {

// libsodium must be initialised before the first hash; doing it here covers hash() and verify(),
// which do not do it themselves.
PasswordHasher::PasswordHasher(std::uint64_t opsLimit, std::size_t memLimit)
    : opsLimit_(opsLimit), memLimit_(memLimit) {
  crypto::ensureInitialised();
}

// The result text carries its own salt and cost, so verify() needs neither limit, and hashes made
// with older limits still verify after the limits change.
std::optional<std::string> PasswordHasher::hash(std::string_view password) const {
  char out[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str_alg(out, password.data(), password.size(), opsLimit_, memLimit_,
                            crypto_pwhash_ALG_ARGON2ID13) != 0)
    return std::nullopt;
  return std::string(out);
}

// The counter goes up before the hash is looked at, so a call refused for an empty or overlong
// hash is counted too. Relaxed order is enough because nothing else depends on the count.
bool PasswordHasher::verify(const std::string& storedHash, std::string_view password) const {
  checks_.fetch_add(1, std::memory_order_relaxed);
  // crypto_pwhash_STRBYTES includes the closing NUL, so a valid text is at least one byte shorter.
  if (storedHash.empty() || storedHash.size() >= crypto_pwhash_STRBYTES) return false;
  return crypto_pwhash_str_verify(storedHash.c_str(), password.data(), password.size()) == 0;
}

// Each byte becomes two characters, so 8 bytes give 16. The raw bytes are wiped once encoded; the
// returned text is the caller's to protect.
std::string randomHex(std::size_t bytes) {
  crypto::ensureInitialised();
  std::string buf(bytes, '\0');
  randombytes_buf(buf.data(), buf.size());
  std::string out = crypto::hex(reinterpret_cast<const std::uint8_t*>(buf.data()), buf.size());
  sodium_memzero(buf.data(), buf.size());
  return out;
}

std::string newSessionTicket() { return randomHex(32); }

// Unkeyed and without salt, so that a presented ticket can be digested again and compared with the
// stored form. The 32-byte digest gives 64 hex characters.
std::string ticketDigest(std::string_view ticket) {
  crypto::ensureInitialised();
  std::uint8_t out[32];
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
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

namespace {

bool lowerOrDigit(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }
// Takes letters of either case, so upper case can pass inside a local part or host label, though
// the first character must still pass lowerOrDigit.
bool word(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }
bool localSymbol(char c) {
  return std::string_view("-!#$%&'*+/=?^`{}|~").find(c) != std::string_view::npos;
}

// Unquoted local part: starts and ends with a lower-case letter or digit, no two dots in a row.
bool validLocal(std::string_view s) {
  // The empty test must come first: front() and back() are undefined on an empty view.
  if (s.empty() || !lowerOrDigit(s.front()) || !lowerOrDigit(s.back())) return false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '.') {
      if (i + 1 < s.size() && s[i + 1] == '.') return false;
    } else if (!word(c) && !localSymbol(c)) {
      return false;
    }
  }
  return true;
}

bool validIpv4Literal(std::string_view s) {
  if (s.size() < 2 || s.front() != '[' || s.back() != ']') return false;
  s = s.substr(1, s.size() - 2);
  int groups = 0;
  std::size_t digits = 0;
  for (char c : s) {
    if (c == '.') {
      if (digits == 0 || ++groups > 3) return false;
      digits = 0;
    } else if (c >= '0' && c <= '9') {
      if (++digits > 3) return false;
    } else {
      return false;
    }
  }
  return groups == 3 && digits > 0;
}

// One or more labels ending in a dot, then a last label of 2..24 lower-case letters, digits or '-'.
bool validHostName(std::string_view s) {
  const auto lastDot = s.rfind('.');
  if (lastDot == std::string_view::npos) return false;
  const std::string_view last = s.substr(lastDot + 1);
  if (last.size() < 2 || last.size() > 24 || !lowerOrDigit(last.front()) ||
      !lowerOrDigit(last.back()))
    return false;
  for (char c : last)
    if (!lowerOrDigit(c) && c != '-') return false;
  // The dot after the last label is kept, so find('.') below succeeds on every pass.
  // "mail.example.com" gives "mail.example.", consumed as "mail." and then "example.".
  std::string_view labels = s.substr(0, lastDot + 1);
  while (!labels.empty()) {
    const auto dot = labels.find('.');
    const std::string_view label = labels.substr(0, dot);
    if (label.empty() || !lowerOrDigit(label.front())) return false;
    for (char c : label)
      if (!word(c) && c != '-') return false;
    labels.remove_prefix(dot + 1);
  }
  return true;
}

}  // namespace

// A leading quote selects the quoted form, whose content is not matched against validLocal. In
// "\"ab\"@x.org" the loop stops at index 3 and the domain starts at index 5. Starting at 2 demands
// at least one character between the quotes.
bool isValidEmail(std::string_view email) {
  std::string_view domain;
  if (!email.empty() && email.front() == '"') {
    // Quoted local part: the first unescaped quote that is followed by '@' ends it.
    std::size_t i = 2;
    for (; i < email.size(); ++i)
      if (email[i] == '"' && email[i - 1] != '\\' && i + 1 < email.size() && email[i + 1] == '@')
        break;
    if (i >= email.size()) return false;
    domain = email.substr(i + 2);
  } else {
    // Splits at the first '@'. A second one would land in the domain, where both matchers refuse
    // it.
    const auto at = email.find('@');
    if (at == std::string_view::npos || !validLocal(email.substr(0, at))) return false;
    domain = email.substr(at + 1);
  }
  if (!domain.empty() && domain.front() == '[') return validIpv4Literal(domain);
  return validHostName(domain);
}

}  // namespace zx::server
