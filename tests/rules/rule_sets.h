#pragma once
// The three rule sets as the tables name them.

#include "rules/ludo_board.h"

namespace zx::rules::test_sets {

inline constexpr RuleSet kClassic{false, false, false};
inline constexpr RuleSet kMaster{true, true, false};
inline constexpr RuleSet kQuick{false, true, true};

}  // namespace zx::rules::test_sets
