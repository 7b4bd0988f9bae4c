/*
 * Checks text one code point at a time: both public functions walk the string with nextCodePoint,
 * which advances `pos` only on success, and stop at the first bad one. Empty text passes both.
 */
#include "protocol/text_check.h"

#include <cstdint>

namespace zx::protocol {

namespace {

// Decodes the code point at `pos` and moves past it; -1 when the bytes there are not UTF-8.
long nextCodePoint(std::string_view s, std::size_t& pos) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(s[i]); };
  const std::uint8_t lead = byte(pos);
  if (lead < 0x80) {
    ++pos;
    return lead;
  }
  std::size_t length = 0;
  long cp = 0;
  long least = 0;
  if ((lead & 0xE0) == 0xC0)
    length = 2, cp = lead & 0x1F, least = 0x80;
  else if ((lead & 0xF0) == 0xE0)
    length = 3, cp = lead & 0x0F, least = 0x800;
  else if ((lead & 0xF8) == 0xF0)
    length = 4, cp = lead & 0x07, least = 0x10000;
  else
    return -1;
  if (pos + length > s.size()) return -1;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(pos + i) & 0xC0) != 0x80) return -1;
    cp = cp << 6 | (byte(pos + i) & 0x3F);
  }
  // `least` catches overlong forms: C0 80 decodes to 0, below the 0x80 a two-byte sequence must
  // reach.
  if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return -1;
  pos += length;
  return cp;
}

// Needs decoded code points, since bytes 0x80 to 0x9F also occur as continuation bytes of ordinary
// characters.
bool isControl(long cp) { return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F); }

}  // namespace

bool isValidUtf8(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();)
    if (nextCodePoint(text, pos) < 0) return false;
  return true;
}

bool isCleanName(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    const long cp = nextCodePoint(text, pos);
    if (cp < 0 || isControl(cp)) return false;
  }
  return true;
}

}  // namespace zx::protocol
