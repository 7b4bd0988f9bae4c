/*
 * Builds guest credentials one character at a time from the caller's random source, so the same
 * sequence of draws gives the same text.
 */
#include "game/online/guest_identity.h"

namespace zx::online {

std::string newDeviceIdentifier(Random& random) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string id;
  id.reserve(36);
  for (int i = 0; i < 32; ++i) {
    if (i == 8 || i == 12 || i == 16 || i == 20) id += '-';
    int nibble = random.range(0, 16);
    if (i == 12) nibble = 4;                 // version 4: random
    // Keeps the two low bits and sets the top one, giving 8, 9, a or b: 13 becomes 9.
    if (i == 16) nibble = 8 | (nibble & 3);  // the RFC 4122 variant
    id += kHex[nibble];
  }
  return id;
}

std::string newGuestName(Random& random) {
  std::string name = "Guest";
  for (int i = 0; i < 8; ++i) name += static_cast<char>('0' + random.range(0, 9));
  return name;
}

}  // namespace zx::online
