#pragma once
// The contents of the match's room events, written and read. Reading checks the field count,
// the number syntax (decimal, no sign, no leading zeros) and the ranges; anything else is
// refused with a reason for the log line, so no received value can index out of bounds.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/room.h"

namespace zx::match {

struct DiceRollEvent { int value; int player; };
struct PawnMoveEvent { int pawn; int player; int steps; };
struct PawnRemoveEvent { int player; int pawn; };
struct NextPlayerTurnEvent { int player; };
struct TextFromEvent { std::string text; std::string nickname; };  // chat phrase or emoji number
struct AddFriendEvent { std::string sender; std::string shownName; std::string target; };
struct FinishedGameEvent { std::string nickname; };

template <class T>
using Parsed = std::variant<T, std::string>;  // the event, or why it was refused

EventContent encodeDiceRoll(int value, int player);
EventContent encodePawnMove(int pawn, int player, int steps);

// `players`: the number of players in the match (player indices are 0 .. players - 1).
Parsed<DiceRollEvent> parseDiceRoll(const EventContent& c, int players);
Parsed<PawnMoveEvent> parsePawnMove(const EventContent& c, int players);
Parsed<PawnRemoveEvent> parsePawnRemove(const EventContent& c, int players);
Parsed<NextPlayerTurnEvent> parseNextPlayerTurn(const EventContent& c, int players);
Parsed<TextFromEvent> parseTextFrom(const EventContent& c);
Parsed<AddFriendEvent> parseAddFriend(const EventContent& c);
Parsed<FinishedGameEvent> parseFinishedGame(const EventContent& c);

// Splits at ';' keeping empty fields.
std::vector<std::string_view> splitFields(std::string_view text);
// A decimal without sign or leading zeros, at most 9 digits; -1 when it is not one.
int parseDecimal(std::string_view field);

}  // namespace zx::match
