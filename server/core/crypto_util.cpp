/*
 * Wraps libsodium for text encoding, HMAC-SHA256 and signed texts. signedText encodes a payload
 * and its mac as two base64url parts joined by a dot; openSignedText takes them apart, recomputes
 * the mac over the decoded payload and returns the payload only if the two agree. Nothing is kept
 * between calls except the one-time initialisation result.
 */
#include "server/core/crypto_util.h"

#include <sodium.h>

#include <cstdlib>

namespace zx::server::crypto {

void ensureInitialised() {
  // A function-local static is initialised once even when threads race here. sodium_init() returns
  // 1 if it had already run, hence >= 0 and not == 0.
  static const bool ok = sodium_init() >= 0;
  if (!ok) std::abort();  // no safe randomness: nothing here can work
}

std::string base64url(const std::vector<std::uint8_t>& bytes) {
  const int variant = sodium_base64_VARIANT_URLSAFE_NO_PADDING;
  // The encoded length includes a closing NUL: 3 bytes need 5 characters of room for 4 of text.
  // The resize below trims the string to the text.
  std::string out(sodium_base64_encoded_len(bytes.size(), variant), '\0');
  sodium_bin2base64(out.data(), out.size(), bytes.data(), bytes.size(), variant);
  out.resize(std::char_traits<char>::length(out.c_str()));
  return out;
}

std::optional<std::vector<std::uint8_t>> fromBase64url(std::string_view text) {
  // Four characters hold three bytes, and the extra 3 covers rounding. The buffer is cut to the
  // real length after decoding.
  std::vector<std::uint8_t> out(text.size() * 3 / 4 + 3);
  std::size_t len = 0;
  const char* end = nullptr;
  // Because an end pointer is passed, libsodium stops at the first foreign character without
  // reporting failure. Comparing `end` with the end of the text is what refuses trailing garbage.
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &len, &end,
                        sodium_base64_VARIANT_URLSAFE_NO_PADDING) != 0 ||
      end != text.data() + text.size())
    return std::nullopt;
  out.resize(len);
  return out;
}

std::string hex(const std::uint8_t* bytes, std::size_t n) {
  // sodium_bin2hex also writes a NUL, so the buffer has one extra byte, which pop_back() then
  // removes.
  std::string out(n * 2 + 1, '\0');
  sodium_bin2hex(out.data(), out.size(), bytes, n);
  out.pop_back();
  return out;
}

std::vector<std::uint8_t> hmacSha256(const std::string& key,
                                     const std::vector<std::uint8_t>& message) {
  std::vector<std::uint8_t> mac(crypto_auth_hmacsha256_BYTES);
  crypto_auth_hmacsha256_state st;
  crypto_auth_hmacsha256_init(&st, reinterpret_cast<const unsigned char*>(key.data()), key.size());
  crypto_auth_hmacsha256_update(&st, message.data(), message.size());
  crypto_auth_hmacsha256_final(&st, mac.data());
  // The state is derived from the key, so it is wiped before the stack space is reused.
  sodium_memzero(&st, sizeof st);
  return mac;
}

bool equalMacs(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  // The sizes must be compared first: sodium_memcmp reads a.size() bytes from both buffers.
  return a.size() == b.size() && sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

// The mac is taken over the raw payload, not its base64 form, so the reader has to decode before
// it can check.
std::string signedText(const std::string& key, const std::vector<std::uint8_t>& payload,
                       std::string_view prefix) {
  std::string out(prefix);
  out += base64url(payload);
  out += '.';
  out += base64url(hmacSha256(key, payload));
  return out;
}

std::optional<std::vector<std::uint8_t>> openSignedText(const std::string& key,
                                                        std::string_view text, bool& badSignature,
                                                        std::string_view prefix) {
  // Cleared first, so it ends up true only when both parts decoded and the macs differ; every
  // other refusal leaves it false.
  badSignature = false;
  if (text.size() > 4096 || text.substr(0, prefix.size()) != prefix) return std::nullopt;
  text.remove_prefix(prefix.size());
  // '.' is not in the base64url alphabet, so the first dot is the separator. A second dot would
  // make the mac part fail to decode.
  const auto dot = text.find('.');
  if (dot == std::string_view::npos) return std::nullopt;
  auto payload = fromBase64url(text.substr(0, dot));
  auto mac = fromBase64url(text.substr(dot + 1));
  if (!payload || !mac) return std::nullopt;
  if (!equalMacs(hmacSha256(key, *payload), *mac)) {
    badSignature = true;
    return std::nullopt;
  }
  return payload;
}

}  // namespace zx::server::crypto
