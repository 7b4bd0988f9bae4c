#include "rules/bot_script.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace zx::rules {

float BotScript::delayAt(int counter) const {
  if (delays.empty()) return 2.0f;
  // With 100 pauses, counter 0 reads entry 1 and counter 99 wraps to entry 0.
  return delays[static_cast<size_t>(counter + 1) % delays.size()];
}

int BotScript::dieAt(int counter) const {
  // The pauses' length decides the cycle when both lists are present, as the script's first
  // writers read it; a value outside 1..6 can only come from a hand-made script.
  const size_t n = delays.empty() ? dice.size() : delays.size();
  if (dice.empty() || n == 0) return (counter % 6) + 1;
  // The second modulo keeps the index inside a shorter dice list: with 3 pauses and 2 dice,
  // counter 1 gives 2 % 3 % 2, entry 0.
  const int v = dice[static_cast<size_t>(counter + 1) % n % dice.size()];
  return v >= 1 && v <= 6 ? v : 1;
}

namespace {
// A "." whatever the machine's locale. The browser build's libc++ has no floating-point
// to_chars and from_chars; its C library always runs in the "C" locale.
#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 170000
std::string formatDelay(float delay) {
  char buf[32];
  const int n = std::snprintf(buf, sizeof buf, "%.3f", static_cast<double>(delay));
  return std::string(buf, n > 0 ? static_cast<size_t>(n) : 0);
}
bool parseDelay(std::string_view field, float& value) {
  const std::string text(field);
  char* end = nullptr;
  value = std::strtof(text.c_str(), &end);
  // What from_chars reads: no sign "+", no spaces, no hexadecimal, no "inf" or "nan".
  return !text.empty() && text.find_first_not_of("0123456789.-eE") == std::string::npos &&
         end == text.c_str() + text.size();
}
#else
std::string formatDelay(float delay) {
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, delay, std::chars_format::fixed, 3);
  return std::string(buf, r.ptr);
}
bool parseDelay(std::string_view field, float& value) {
  auto r = std::from_chars(field.data(), field.data() + field.size(), value);
  return r.ec == std::errc() && r.ptr == field.data() + field.size();
}
#endif
}  // namespace

std::string formatBotScript(const BotScript& script) {
  std::string out;
  for (size_t i = 0; i < script.dice.size(); ++i)
    out += (i ? "," : "") + std::to_string(script.dice[i]);
  out += ";";
  for (size_t i = 0; i < script.delays.size(); ++i) {
    if (i) out += ',';
    out += formatDelay(script.delays[i]);
  }
  return out;
}

namespace {
// The loop runs while start <= size, so an empty part or a trailing comma still yields an empty
// field, which the number parsers then refuse.
template <class Fn>
bool eachField(std::string_view part, Fn fn) {
  size_t start = 0;
  while (start <= part.size()) {
    size_t comma = part.find(',', start);
    if (comma == std::string_view::npos) comma = part.size();
    if (!fn(part.substr(start, comma - start))) return false;
    start = comma + 1;
  }
  return true;
}
}  // namespace

bool parseBotScript(const std::string& text, BotScript& out) {
  const auto semi = text.find(';');
  if (semi == std::string::npos) return false;
  BotScript s;
  const std::string_view all(text);
  bool ok = semi == 0 || eachField(all.substr(0, semi), [&](std::string_view f) {
              int v = 0;
              auto r = std::from_chars(f.data(), f.data() + f.size(), v);
              if (r.ec != std::errc() || r.ptr != f.data() + f.size() || v < 1 || v > 6)
                return false;
              s.dice.push_back(v);
              return true;
            });
  ok = ok && eachField(all.substr(semi + 1), [&](std::string_view f) {
         float v = 0;
         if (!parseDelay(f, v) || !(v >= 0 && v < 600)) return false;
         s.delays.push_back(v);
         return true;
       });
  if (!ok || s.delays.empty()) return false;
  out = std::move(s);
  return true;
}

}  // namespace zx::rules
