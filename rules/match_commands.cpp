/*
 * Turns the match's turn commands, chat texts and friend requests into room-event contents and
 * back. parseTurnCommand picks a parser by event code; commands made of several numbers pass
 * through numbers(), which checks the field count and ranges, and a refusal travels back as the
 * string alternative of the result. encode and the parsers must agree on field order, which
 * differs between commands. Player indexes go on the wire, so both ends need the player list in
 * the same order.
 */
#include "rules/match_commands.h"

#include <array>

namespace zx::rules {

namespace {
const std::string* textOf(const Content& c) { return std::get_if<std::string>(&c); }

// Reads N decimal fields, field i within [lo[i], hi[i]].
template <size_t N>
std::variant<std::array<int, N>, std::string> numbers(const Content& c,
                                                      const std::array<int, N>& lo,
                                                      const std::array<int, N>& hi) {
  const std::string* text = textOf(c);
  if (!text) return std::string("content is not text");
  auto fields = splitFields(*text);
  if (fields.size() != N)
    return "expected " + std::to_string(N) + " fields, got " + std::to_string(fields.size());
  std::array<int, N> out{};
  for (size_t i = 0; i < N; ++i) {
    // A malformed field comes back as -1. The lower bounds passed in this file are 0 or 1, so the
    // range test below refuses bad syntax too; a bound under 0 would let it through.
    out[i] = parseDecimal(fields[i]);
    if (out[i] < lo[i] || out[i] > hi[i]) return "field " + std::to_string(i + 1) + " out of range";
  }
  return out;
}

std::string joined(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out += (out.empty() ? "" : ";") + std::to_string(v);
  return out;
}

Parsed<TurnCommand> parseDiceRoll(const Content& c, int players) {
  // With two players "6;1" gives value 6 for player 1, while "6;2" is refused because the highest
  // index is players - 1 = 1.
  auto r = numbers<2>(c, {1, 0}, {6, players - 1});
  if (auto* why = std::get_if<std::string>(&r)) return *why;
  auto v = std::get<0>(r);
  return DiceRoll{v[0], v[1]};
}

Parsed<TurnCommand> parsePawnMove(const Content& c, int players) {
  auto r = numbers<3>(c, {0, 0, 1}, {3, players - 1, 6});
  if (auto* why = std::get_if<std::string>(&r)) return *why;
  auto v = std::get<0>(r);
  return PawnMove{v[0], v[1], v[2]};
}

Parsed<TurnCommand> parsePawnRemove(const Content& c, int players) {
  // The player comes first here and the pawn second, the reverse of PawnMove, so "1;3" is pawn 3
  // of player 1.
  auto r = numbers<2>(c, {0, 0}, {players - 1, 3});
  if (auto* why = std::get_if<std::string>(&r)) return *why;
  auto v = std::get<0>(r);
  return PawnRemove{v[0], v[1]};
}

Parsed<TurnCommand> parseNextPlayerTurn(const Content& c, int players) {
  const int32_t* v = std::get_if<int32_t>(&c);
  if (!v) return std::string("content is not an integer");
  if (*v < 0 || *v >= players) return std::string("player index out of range");
  return NextPlayerTurn{*v};
}

Parsed<TurnCommand> parseFinishedGame(const Content& c, const PlayerIds& players) {
  const std::string* text = textOf(c);
  // encode writes an empty text for a player index outside the list, so that case is refused
  // before the lookup.
  if (!text || text->empty()) return std::string("content is not a nickname");
  for (size_t i = 0; i < players.size(); ++i)
    if (players[i] == *text) return FinishedGame{static_cast<int>(i)};
  return std::string("unknown nickname");
}

template <size_t N>
std::variant<std::array<std::string, N>, std::string> texts(const Content& c) {
  const std::string* text = textOf(c);
  if (!text) return std::string("content is not text");
  auto fields = splitFields(*text);
  if (fields.size() != N) return "expected " + std::to_string(N) + " fields";
  std::array<std::string, N> out;
  for (size_t i = 0; i < N; ++i) out[i] = std::string(fields[i]);
  return out;
}
}  // namespace

// n separators give n + 1 fields: "5;" is "5" and an empty field, and an empty text is one empty
// field. The views point into the caller's text, which must stay alive while they are used.
std::vector<std::string_view> splitFields(std::string_view text) {
  std::vector<std::string_view> out;
  size_t start = 0;
  for (;;) {
    size_t at = text.find(';', start);
    out.push_back(
        text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) return out;
    start = at + 1;
  }
}

int parseDecimal(std::string_view f) {
  // Nine digits reach at most 999999999, which fits a 32-bit int, so the loop can't overflow. "0"
  // passes, "07" does not.
  if (f.empty() || f.size() > 9 || (f.size() > 1 && f[0] == '0')) return -1;
  int v = 0;
  for (char ch : f) {
    if (ch < '0' || ch > '9') return -1;
    v = v * 10 + (ch - '0');
  }
  return v;
}

EventCode codeOf(const TurnCommand& c) {
  // std::visit needs an overload for each alternative, so a command added to TurnCommand without
  // one here stops the build.
  struct {
    EventCode operator()(const DiceRoll&) const { return EventCode::DiceRoll; }
    EventCode operator()(const PawnMove&) const { return EventCode::PawnMove; }
    EventCode operator()(const PawnRemove&) const { return EventCode::PawnRemove; }
    EventCode operator()(const NextPlayerTurn&) const { return EventCode::NextPlayerTurn; }
    EventCode operator()(const FinishedGame&) const { return EventCode::FinishedGame; }
  } visitor;
  return std::visit(visitor, c);
}

Content encode(const TurnCommand& c, const PlayerIds& players) {
  struct {
    const PlayerIds& players;
    Content operator()(const DiceRoll& e) const { return joined({e.value, e.player}); }
    Content operator()(const PawnMove& e) const { return joined({e.pawn, e.player, e.steps}); }
    Content operator()(const PawnRemove& e) const { return joined({e.player, e.pawn}); }
    Content operator()(const NextPlayerTurn& e) const { return int32_t{e.player}; }
    Content operator()(const FinishedGame& e) const {
      return e.player >= 0 && static_cast<size_t>(e.player) < players.size() ? players[e.player]
                                                                             : std::string();
    }
  } visitor{players};
  return std::visit(visitor, c);
}

Parsed<TurnCommand> parseTurnCommand(uint8_t c, const Content& content, const PlayerIds& players) {
  const int n = static_cast<int>(players.size());
  // The enum has a fixed underlying type, so casting an unknown byte is defined; it falls to the
  // default, as do codes such as StartGame that name other events.
  switch (static_cast<EventCode>(c)) {
    case EventCode::DiceRoll:
      return parseDiceRoll(content, n);
    case EventCode::PawnMove:
      return parsePawnMove(content, n);
    case EventCode::PawnRemove:
      return parsePawnRemove(content, n);
    case EventCode::NextPlayerTurn:
      return parseNextPlayerTurn(content, n);
    case EventCode::FinishedGame:
      return parseFinishedGame(content, players);
    default:
      return "code " + std::to_string(c) + " is no turn command";
  }
}

Content encode(const ChatText& c) { return c.text + ";" + c.nickname; }
Content encode(const AddFriend& c) { return c.sender + ";" + c.shownName + ";" + c.target; }

// The nickname (an identifier, never holding ';') is the last field: everything before it is the
// phrase, which may hold ';' itself (";D").
Parsed<ChatText> parseChatText(const Content& c) {
  const std::string* text = textOf(c);
  if (!text) return std::string("content is not text");
  // ";D;anna" is cut at index 2 into ";D" and "anna"; searching from the front would cut the
  // phrase at its own ';'.
  const size_t at = text->rfind(';');
  if (at == std::string::npos) return std::string("expected a phrase and a nickname");
  if (at + 1 == text->size()) return std::string("the nickname is empty");
  return ChatText{text->substr(0, at), text->substr(at + 1)};
}

Parsed<AddFriend> parseAddFriend(const Content& c) {
  auto r = texts<3>(c);
  if (auto* why = std::get_if<std::string>(&r)) return *why;
  auto& f = std::get<0>(r);
  return AddFriend{std::move(f[0]), std::move(f[1]), std::move(f[2])};
}

}  // namespace zx::rules
