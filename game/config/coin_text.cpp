#include "game/config/coin_text.h"

namespace zx {

std::string coinText(int64_t coins) {
  if (coins == 0) return "0";
  const bool negative = coins < 0;
  // Unsigned, so that the most negative amount has a magnitude too.
  uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(coins) : static_cast<uint64_t>(coins);
  std::string digits = std::to_string(magnitude);
  if (digits.size() == 1) digits.insert(digits.begin(), '0');
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ' ';
    out += digits[i];
  }
  return negative ? "-" + out : out;
}

}  // namespace zx
