/*
 * Derives a match's die values, bot pauses and published hash from one 32-byte seed. Throws and
 * pauses both go through SeedMac, which turns a label and a counter into a 64-bit number; the
 * differing labels keep the two streams apart. Nothing is carried from one value to the next, so
 * they can be computed in any order.
 */
#include "rules/dice_seed.h"

#include <sodium.h>

#include <cstdlib>

namespace zx::rules {

namespace {

void ensureSodium() {
  // sodium_init returns 1 when the library is already set up, so just a negative result is a
  // failure.
  static const bool ready = sodium_init() >= 0;
  if (!ready) std::abort();
}

std::string toHex(const std::uint8_t* bytes, std::size_t n) {
  // sodium_bin2hex also writes a closing NUL, dropped again below: 32 bytes need 65 characters and
  // leave 64.
  std::string out(n * 2 + 1, '\0');
  sodium_bin2hex(out.data(), out.size(), bytes, n);
  out.pop_back();
  return out;
}

// HMAC-SHA256 keyed once with the seed: each value then costs the message and the two final
// blocks, not the key's set-up again.
class SeedMac {
 public:
  explicit SeedMac(const DiceSeed& seed) {
    ensureSodium();
    crypto_auth_hmacsha256_init(&keyed_, seed.bytes.data(), seed.bytes.size());
  }
  std::uint64_t derive(std::string_view label, std::uint64_t k) const {
    const std::string message = std::string(label) + " " + std::to_string(k);
    // update and final change the state, so each value works on a copy and keyed_ stays ready for
    // the next.
    crypto_auth_hmacsha256_state state = keyed_;
    std::array<std::uint8_t, crypto_auth_hmacsha256_BYTES> mac{};
    crypto_auth_hmacsha256_update(&state, reinterpret_cast<const unsigned char*>(message.data()),
                                  message.size());
    crypto_auth_hmacsha256_final(&state, mac.data());
    std::uint64_t v = 0;
    // Little-endian, mac[0] lowest: bytes 01 02 and six zeros give 513, which dieOf turns into 513
    // % 6 + 1 = 4.
    for (int i = 7; i >= 0; --i) v = (v << 8) | mac[static_cast<std::size_t>(i)];
    return v;
  }

 private:
  crypto_auth_hmacsha256_state keyed_;
};

int dieOf(std::uint64_t derived) { return static_cast<int>(derived % 6) + 1; }

}  // namespace

std::string DiceSeed::hex() const { return toHex(bytes.data(), bytes.size()); }

std::string DiceSeed::hashHex() const {
  ensureSodium();
  std::array<std::uint8_t, crypto_hash_sha256_BYTES> digest{};
  crypto_hash_sha256(digest.data(), bytes.data(), bytes.size());
  return toHex(digest.data(), digest.size());
}

int DiceSeed::throwValue(std::uint64_t k) const { return dieOf(SeedMac(*this).derive("throw", k)); }

std::vector<int> DiceSeed::throwValues(std::uint64_t count) const {
  const SeedMac mac(*this);
  std::vector<int> values;
  values.reserve(count);
  for (std::uint64_t k = 0; k < count; ++k) values.push_back(dieOf(mac.derive("throw", k)));
  return values;
}

BotScript DiceSeed::botPauses(int length) const {
  const SeedMac mac(*this);
  BotScript script;
  for (int i = 0; i < length; ++i) {
    const auto k = static_cast<std::uint64_t>(i);
    // The remainder 0..500 gives pauses of 2.0 to 2.5 s; 250 gives 2.25 s.
    script.delays.push_back(2.0f + static_cast<float>(mac.derive("pause", k) % 501) / 1000.0f);
  }
  return script;
}

DiceSeed randomDiceSeed() {
  ensureSodium();
  DiceSeed seed;
  randombytes_buf(seed.bytes.data(), seed.bytes.size());
  return seed;
}

std::optional<DiceSeed> parseDiceSeed(std::string_view hex) {
  if (hex.size() != 64) return std::nullopt;
  DiceSeed seed;
  std::size_t length = 0;
  // Without an ignore list, a character that is no hex digit makes the call fail; both letter
  // cases are read.
  if (sodium_hex2bin(seed.bytes.data(), seed.bytes.size(), hex.data(), hex.size(), nullptr, &length,
                     nullptr) != 0 ||
      length != seed.bytes.size())
    return std::nullopt;
  return seed;
}

bool seedMatchesHash(const DiceSeed& seed, std::string_view hashHex) {
  return seed.hashHex() == hashHex;
}

}  // namespace zx::rules
