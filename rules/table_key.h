#pragma once
// The table a room plays at, from its matchmaking key (the room property "m"): the rule mode's
// name, the table kind's name and the stake, joined without separators, e.g. ClassicTwoPlayer500.
// The one list of rule modes and the one spelling of the key, for the game, the server and the
// load tool alike.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "rules/ludo_board.h"

namespace zx::rules {

struct RuleMode {
  std::string_view name;
  RuleSet rules;
};
// In the order the table selection steps through them (the game's MyGameMode numbers them so).
inline constexpr std::array<RuleMode, 3> kRuleModes{{
    {"Classic", {false, false, false}},
    {"Master", {true, true, false}},
    {"Quick", {false, true, true}},
}};

struct TableKey {
  RuleSet rules;
  enum class Kind { TwoPlayer, FourPlayer, Private } kind = Kind::TwoPlayer;
  std::int64_t stake = 0;
  std::string_view mode;  // the mode's name in kRuleModes
};

// Nullopt for a key that names no mode or table kind, or whose stake is no decimal.
std::optional<TableKey> parseTableKey(std::string_view key);
// A mode by its name ("Classic", "Master", "Quick").
std::optional<RuleMode> ruleModeNamed(std::string_view name);
// The key of a mode, kind and stake, e.g. ClassicTwoPlayer500.
std::string matchmakingKey(std::string_view mode, std::string_view kind, std::int64_t stake);

}  // namespace zx::rules
