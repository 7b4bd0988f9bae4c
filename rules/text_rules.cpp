/*
 * Judges text by decoding it one code point at a time: nextCodePoint does the strict UTF-8 work,
 * and the public tests differ in which code points they accept and in how they treat malformed
 * bytes.
 */
#include "rules/text_rules.h"

#include <algorithm>
#include <cstdint>

namespace zx::rules {

namespace {

// The code point at text[i] (advancing i past it), or nothing for a malformed, overlong or
// surrogate sequence.
std::optional<char32_t> nextCodePoint(std::string_view text, std::size_t& i) {
  // char may be signed; without the cast, bytes from 0x80 up could compare as negative.
  const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(text[k]); };
  const std::uint8_t lead = byte(i);
  std::size_t length = 0;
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
  // Keeps the loop below from reading past the end when a sequence is cut short.
  if (i + length > text.size()) return std::nullopt;
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return std::nullopt;
    // Each continuation byte adds six bits: C3 A9 gives 3, then 3 << 6 | 0x29 = 0xE9.
    cp = (cp << 6) | (byte(i + k) & 0x3F);
  }
  // Indexed by length, the least value that needs that many bytes: C0 80 decodes to 0, below 0x80,
  // and is refused as overlong.
  constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kSmallest[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
    return std::nullopt;
  i += length;
  return cp;
}

bool isControl(char32_t cp) { return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F); }

bool isFormatting(char32_t cp) {
  return cp == 0x00AD || cp == 0x061C || cp == 0x180E || (cp >= 0x200B && cp <= 0x200F) ||
         (cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2060 && cp <= 0x2064) ||
         (cp >= 0x2066 && cp <= 0x2069) || cp == 0xFEFF;
}

template <class Pred>
bool allCodePoints(std::string_view text, Pred ok) {
  // No step in the loop header, since nextCodePoint advances i itself.
  for (std::size_t i = 0; i < text.size();) {
    auto cp = nextCodePoint(text, i);
    if (!cp || !ok(*cp)) return false;
  }
  return true;
}

// ASCII white space only, whatever the locale.
bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

}  // namespace

bool isValidUtf8(std::string_view text) {
  return allCodePoints(text, [](char32_t) { return true; });
}

std::size_t codePointCount(std::string_view text) {
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

bool hasControlChars(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    auto cp = nextCodePoint(text, i);
    if (!cp)
      ++i;  // malformed text is isValidUtf8's to judge
    else if (isControl(*cp))
      return true;
  }
  return false;
}

bool isCleanName(std::string_view text) {
  return allCodePoints(text, [](char32_t cp) { return !isControl(cp); });
}

bool isPrintableName(std::string_view text) {
  return allCodePoints(text, [](char32_t cp) { return !isControl(cp) && !isFormatting(cp); });
}

std::optional<std::string> acceptedPlayerName(std::string_view typed) {
  while (!typed.empty() && isSpace(typed.front())) typed.remove_prefix(1);
  while (!typed.empty() && isSpace(typed.back())) typed.remove_suffix(1);
  // Tested after trimming, so outer spaces do not use up the limit. Empty text needs its own test
  // because isPrintableName accepts it. The limit counts bytes: 64 hold only 16 four-byte
  // characters.
  if (typed.empty() || typed.size() > kMaxPlayerNameBytes || !isPrintableName(typed))
    return std::nullopt;
  return std::string(typed);
}

}  // namespace zx::rules
