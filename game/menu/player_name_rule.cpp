/*
 * Checks a typed name in three steps: trim ASCII white space, test the length in bytes, then
 * decode the UTF-8 one code point at a time. The first malformed sequence or unprintable character
 * rejects the whole name; nothing is repaired or removed inside it.
 */
#include "game/menu/player_name_rule.h"

#include <cstdint>

namespace zx::menu {

namespace {

// The code point at text[i] (advancing i), or nothing for a malformed, overlong or surrogate
// sequence.
std::optional<char32_t> nextCodePoint(std::string_view text, size_t& i) {
  // char may be signed, so bytes are made unsigned before they are compared.
  const auto byte = [&](size_t k) { return static_cast<uint8_t>(text[k]); };
  const uint8_t lead = byte(i);
  size_t length = 0;
  char32_t cp = 0;
  if (lead < 0x80)
    length = 1, cp = lead;
  else if ((lead & 0xE0) == 0xC0)
    length = 2, cp = lead & 0x1F;
  else if ((lead & 0xF0) == 0xE0)
    length = 3, cp = lead & 0x0F;
  else if ((lead & 0xF8) == 0xF0)
    length = 4, cp = lead & 0x07;
  else
    return std::nullopt;
  // Must come before the loop, which would otherwise read past the end of a cut-off sequence.
  if (i + length > text.size()) return std::nullopt;
  for (size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return std::nullopt;
    // Each following byte adds six bits: E2 82 AC grows from 0x2 to 0x82 to 0x20AC.
    cp = (cp << 6) | (byte(i + k) & 0x3F);
  }
  // Smallest value allowed per length: C0 80 decodes to 0, below 0x80, and is refused as overlong.
  constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kSmallest[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
    return std::nullopt;
  i += length;
  return cp;
}

bool printable(char32_t cp) {
  const bool control = cp < 0x20 || (cp >= 0x7F && cp <= 0x9F);
  const bool formatting = cp == 0x00AD || cp == 0x061C || cp == 0x180E ||
                          (cp >= 0x200B && cp <= 0x200F) || (cp >= 0x202A && cp <= 0x202E) ||
                          (cp >= 0x2060 && cp <= 0x2064) || (cp >= 0x2066 && cp <= 0x2069) ||
                          cp == 0xFEFF;
  return !control && !formatting;
}

bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

}  // namespace

std::optional<std::string> acceptedPlayerName(std::string_view typed) {
  while (!typed.empty() && isSpace(typed.front())) typed.remove_prefix(1);
  while (!typed.empty() && isSpace(typed.back())) typed.remove_suffix(1);
  if (typed.empty() || typed.size() > kMaxPlayerNameBytes) return std::nullopt;
  for (size_t i = 0; i < typed.size();) {
    auto cp = nextCodePoint(typed, i);
    if (!cp || !printable(*cp)) return std::nullopt;
  }
  return std::string(typed);
}

}  // namespace zx::menu
