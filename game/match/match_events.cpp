/*
 * Turns room event contents into typed events and back, refusing malformed input with a reason
 * instead of throwing. Dice, move and removal events share one path: the content must be text,
 * splitFields cuts it at semicolons, parseDecimal reads each field, and numbers checks it against
 * that field's bounds. The turn event carries an integer instead, and the chat, friend and finish
 * events keep their text as it came. The result is a variant, so callers must test which
 * alternative they hold before using it.
 */
#include "game/match/match_events.h"

namespace zx::match {

namespace {
const std::string* textOf(const EventContent& c) { return std::get_if<std::string>(&c); }

// Reads `n` decimal fields within [0, limit[i]).
template <size_t N>
std::variant<std::array<int, N>, std::string> numbers(const EventContent& c, const std::array<int, N>& lo,
                                                      const std::array<int, N>& hi) {
  const std::string* text = textOf(c);
  if (!text) return std::string("content is not text");
  auto fields = splitFields(*text);
  if (fields.size() != N) return "expected " + std::to_string(N) + " fields, got " + std::to_string(fields.size());
  std::array<int, N> out{};
  for (size_t i = 0; i < N; ++i) {
    out[i] = parseDecimal(fields[i]);
    // The bounds include both ends. A -1 from parseDecimal needs no test of its own, because the
    // lower bounds passed in are 0 or 1.
    if (out[i] < lo[i] || out[i] > hi[i]) return "field " + std::to_string(i + 1) + " out of range";
  }
  return out;
}
}  // namespace

// The views point into `text`, so they are valid only while its storage lives. There is one field
// more than there are semicolons: "3;;1" gives "3", "" and "1", and empty text gives one empty
// field.
std::vector<std::string_view> splitFields(std::string_view text) {
  std::vector<std::string_view> out;
  size_t start = 0;
  for (;;) {
    size_t at = text.find(';', start);
    out.push_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) return out;
    start = at + 1;
  }
}

int parseDecimal(std::string_view f) {
  // Nine digits at most keep v within a 32-bit int, at 999999999. "0" passes but "06" does not, so
  // a number has just one spelling.
  if (f.empty() || f.size() > 9 || (f.size() > 1 && f[0] == '0')) return -1;
  int v = 0;
  for (char ch : f) {
    if (ch < '0' || ch > '9') return -1;
    v = v * 10 + (ch - '0');
  }
  return v;
}

EventContent encodeDiceRoll(int value, int player) { return std::to_string(value) + ";" + std::to_string(player); }
EventContent encodePawnMove(int pawn, int player, int steps) {
  return std::to_string(pawn) + ";" + std::to_string(player) + ";" + std::to_string(steps);
}

Parsed<DiceRollEvent> parseDiceRoll(const EventContent& c, int players) {
  // With four players "6;3" is accepted, while "6;4" is refused as field 2 out of range.
  auto r = numbers<2>(c, std::array<int, 2>{1, 0}, std::array<int, 2>{6, players - 1});
  if (auto* e = std::get_if<std::string>(&r)) return *e;
  auto v = std::get<0>(r);
  return DiceRollEvent{v[0], v[1]};
}

Parsed<PawnMoveEvent> parsePawnMove(const EventContent& c, int players) {
  auto r = numbers<3>(c, std::array<int, 3>{0, 0, 1}, std::array<int, 3>{3, players - 1, 6});
  if (auto* e = std::get_if<std::string>(&r)) return *e;
  auto v = std::get<0>(r);
  return PawnMoveEvent{v[0], v[1], v[2]};
}

// The player comes first here and the pawn second; a move has them the other way round.
Parsed<PawnRemoveEvent> parsePawnRemove(const EventContent& c, int players) {
  auto r = numbers<2>(c, std::array<int, 2>{0, 0}, std::array<int, 2>{players - 1, 3});
  if (auto* e = std::get_if<std::string>(&r)) return *e;
  auto v = std::get<0>(r);
  return PawnRemoveEvent{v[0], v[1]};
}

Parsed<NextPlayerTurnEvent> parseNextPlayerTurn(const EventContent& c, int players) {
  const int32_t* v = std::get_if<int32_t>(&c);
  if (!v) return std::string("content is not an integer");
  if (*v < 0 || *v >= players) return std::string("player index out of range");
  return NextPlayerTurnEvent{*v};
}

Parsed<TextFromEvent> parseTextFrom(const EventContent& c) {
  const std::string* text = textOf(c);
  if (!text) return std::string("content is not text");
  auto fields = splitFields(*text);
  if (fields.size() != 2) return std::string("expected 2 fields");
  return TextFromEvent{std::string(fields[0]), std::string(fields[1])};
}

Parsed<AddFriendEvent> parseAddFriend(const EventContent& c) {
  const std::string* text = textOf(c);
  if (!text) return std::string("content is not text");
  auto fields = splitFields(*text);
  if (fields.size() != 3) return std::string("expected 3 fields");
  return AddFriendEvent{std::string(fields[0]), std::string(fields[1]), std::string(fields[2])};
}

Parsed<FinishedGameEvent> parseFinishedGame(const EventContent& c) {
  const std::string* text = textOf(c);
  if (!text || text->empty()) return std::string("content is not a nickname");
  return FinishedGameEvent{*text};
}

}  // namespace zx::match
