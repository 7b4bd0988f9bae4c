#pragma once
// Dice nobody can choose: a match's secret seed, drawn by the server before play, whose SHA-256
// is published to the room; every throw, the bots' too, is derived from the seed and the throw's
// number in the match, and the bots' pauses from the seed as well. Revealed after the match, the
// seed lets anyone recompute every throw and check it against the published hash.
//
//   hash             = hex(SHA-256(seed))
//   throw k (0, 1..) = 1 + u64le(HMAC-SHA256(seed, "throw " + k)[0..8]) mod 6
//   bot pause i      = 2.0 + (u64le(HMAC-SHA256(seed, "pause " + i)[0..8]) mod 501) / 1000 s

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rules/bot_script.h"

namespace zx::rules {

struct DiceSeed {
  std::array<std::uint8_t, 32> bytes{};

  std::string hex() const;
  // Lower-case hex of its SHA-256: what the room sees before play.
  std::string hashHex() const;
  // The value of the match's throw number `k`, counting every throw (bots' too) from 0.
  int throwValue(std::uint64_t k) const;
  // Throws 0 to count - 1, for checking a whole match.
  std::vector<int> throwValues(std::uint64_t count) const;
  // The bots' script of `length` pauses and no die values: their throws are dealt one by one.
  BotScript botPauses(int length = 100) const;
};

// A fresh seed from the system's secure random source.
DiceSeed randomDiceSeed();
// 64 hex digits; nullopt for anything else.
std::optional<DiceSeed> parseDiceSeed(std::string_view hex);
// Whether a revealed seed is the one whose hash was published.
bool seedMatchesHash(const DiceSeed& seed, std::string_view hashHex);

}  // namespace zx::rules
