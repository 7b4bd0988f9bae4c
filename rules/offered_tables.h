#pragma once
// The tables the game offers, one list for the menu that shows them, the server that seats
// players at them and the load tool that plays them: the rule modes (kRuleModes), the kinds of
// table a matchmaking key names, and the stakes the table selection steps through. A room that
// names anything else is no table of this game.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "rules/table_key.h"

namespace zx::rules {

// In the order the table selection steps through them.
inline constexpr std::array<std::int64_t, 8> kTableStakes{500,    2000,    10000,   50000,
                                                          250000, 1000000, 2000000, 5000000};
// The kinds a matchmaking key ("m") names; a private table names its stake apart ("pc").
inline constexpr std::array<std::string_view, 2> kMatchmakingKinds{"TwoPlayer", "FourPlayer"};

bool isOfferedStake(std::int64_t stake);
// The offered table a matchmaking key names, in its one spelling (mode, kind, decimal stake
// without leading zeros); nullopt for any other text.
std::optional<TableKey> offeredTable(std::string_view matchmakingKey);
// A private table's stake ("pc") when it is an offered stake in decimal; nullopt otherwise.
std::optional<std::int64_t> offeredPrivateStake(std::string_view text);
// The rule mode a private table names ("pr"): Classic when the room names none, nullopt for a
// name that is no offered mode.
std::optional<RuleMode> privateTableMode(std::optional<std::string_view> modeName);

}  // namespace zx::rules
