/*
 * Takes a matchmaking key apart by matching prefixes, first the mode and then the kind, with the
 * remainder as stake, and joins one in the same order.
 */
#include "rules/table_key.h"

#include <utility>

#include "rules/match_commands.h"

namespace zx::rules {

namespace {
constexpr std::array<std::pair<std::string_view, TableKey::Kind>, 3> kKinds{{
    {"TwoPlayer", TableKey::Kind::TwoPlayer},
    {"FourPlayer", TableKey::Kind::FourPlayer},
    {"Private", TableKey::Kind::Private},
}};
}  // namespace

std::optional<RuleMode> ruleModeNamed(std::string_view name) {
  for (const RuleMode& mode : kRuleModes)
    if (mode.name == name) return mode;
  return std::nullopt;
}

std::optional<TableKey> parseTableKey(std::string_view key) {
  for (const auto& [modeName, rules] : kRuleModes) {
    if (!key.starts_with(modeName)) continue;
    // Example: "ClassicTwoPlayer500" leaves "TwoPlayer500" here, and "500" once the kind is cut
    // off.
    const std::string_view rest = key.substr(modeName.size());
    for (const auto& [kindName, kind] : kKinds) {
      if (!rest.starts_with(kindName)) continue;
      const int stake = parseDecimal(rest.substr(kindName.size()));
      // Giving up at once loses nothing, as no mode or kind name is a prefix of another.
      if (stake < 0) return std::nullopt;
      // modeName views the literal in kRuleModes, not the key, so the result may outlive the key.
      return TableKey{rules, kind, stake, modeName};
    }
  }
  return std::nullopt;
}

std::string matchmakingKey(std::string_view mode, std::string_view kind, std::int64_t stake) {
  return std::string(mode) + std::string(kind) + std::to_string(stake);
}

}  // namespace zx::rules
