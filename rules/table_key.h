#pragma once
// The table a room plays at, from its matchmaking key (the room property "m"): the rule mode's
// name, the table kind's name and the stake, joined without separators, e.g. ClassicTwoPlayer500.

#include <cstdint>
#include <optional>
#include <string_view>

#include "rules/ludo_board.h"

namespace zx::rules {

struct TableKey {
  RuleSet rules;
  enum class Kind { TwoPlayer, FourPlayer, Private } kind = Kind::TwoPlayer;
  std::int64_t stake = 0;
};

// Nullopt for a key that names no mode or table kind, or whose stake is no decimal.
std::optional<TableKey> parseTableKey(std::string_view key);
// The rules of a mode by its name ("Classic", "Master", "Quick").
std::optional<RuleSet> ruleSetNamed(std::string_view mode);

}  // namespace zx::rules
