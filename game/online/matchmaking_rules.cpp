/*
 * Checks room text that comes from other devices: parseDecimal turns it into an int, then each
 * numeric check applies its own range or list, answering nullopt for a bad seat or stake but 0 for
 * a bad avatar index.
 */
#include "game/online/matchmaking_rules.h"

#include <algorithm>
#include <charconv>

#include "game/config/static_strings.h"

namespace zx::online {

namespace {
std::optional<int> parseDecimal(const std::string& text) {
  int v = 0;
  const char* end = text.data() + text.size();
  auto r = std::from_chars(text.data(), end, v);
  // from_chars stops at the first character it cannot use, so the end test rejects "12a". A
  // leading space or plus sign and a number too big for int fail too, while "-3" passes and is
  // left to the callers' own checks.
  if (text.empty() || r.ec != std::errc() || r.ptr != end) return std::nullopt;
  return v;
}
}  // namespace

std::optional<int> parseFirstSeat(const std::string& text, int seats) {
  auto v = parseDecimal(text);
  if (!v || *v < 0 || *v >= seats) return std::nullopt;
  return v;
}

int avatarIndexOr0(const std::string& text, int pictures) {
  auto v = parseDecimal(text);
  return v && *v >= 0 && *v < pictures ? *v : 0;
}

std::optional<int> parseStake(const std::string& text) {
  auto v = parseDecimal(text);
  const auto& stakes = StaticStrings::bidValues;
  if (!v || std::find(stakes.begin(), stakes.end(), *v) == stakes.end()) return std::nullopt;
  return v;
}

std::optional<MyGameMode> parseMode(const std::string& text) {
  for (MyGameMode mode : {MyGameMode::Classic, MyGameMode::Quick, MyGameMode::Master})
    if (toString(mode) == text) return mode;
  return std::nullopt;
}

bool isPrivateCode(const std::string& code) {
  return code.size() == 8 &&
         std::all_of(code.begin(), code.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string asSentence(const std::string& serverText) {
  std::string text = serverText;
  if (text.empty()) return text;
  if (text.front() >= 'a' && text.front() <= 'z')
    text.front() = static_cast<char>(text.front() - 'a' + 'A');
  if (text.back() != '.') text += '.';
  return text;
}

}  // namespace zx::online
