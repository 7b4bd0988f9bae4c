/*
 * Reads a table key from left to right: mode name, then kind name, then whatever remains as the
 * stake. Both names are looked up in small tables, which a new mode or kind must join to be
 * recognised.
 */
#include "rules/table_key.h"

#include <array>
#include <utility>

#include "rules/match_commands.h"

namespace zx::rules {

namespace {
constexpr std::array<std::pair<std::string_view, RuleSet>, 3> kModes{{
    {"Classic", {false, false, false}},
    {"Master", {true, true, false}},
    {"Quick", {false, true, true}},
}};
constexpr std::array<std::pair<std::string_view, TableKey::Kind>, 3> kKinds{{
    {"TwoPlayer", TableKey::Kind::TwoPlayer},
    {"FourPlayer", TableKey::Kind::FourPlayer},
    {"Private", TableKey::Kind::Private},
}};
}  // namespace

std::optional<RuleSet> ruleSetNamed(std::string_view mode) {
  for (const auto& [name, rules] : kModes)
    if (name == mode) return rules;
  return std::nullopt;
}

std::optional<TableKey> parseTableKey(std::string_view key) {
  for (const auto& [modeName, rules] : kModes) {
    // The first prefix that fits settles the mode, which works because no name in the table begins
    // another; the kinds rely on the same.
    if (!key.starts_with(modeName)) continue;
    const std::string_view rest = key.substr(modeName.size());
    for (const auto& [kindName, kind] : kKinds) {
      if (!rest.starts_with(kindName)) continue;
      const int stake = parseDecimal(rest.substr(kindName.size()));
      // parseDecimal gives -1 for a stake of more than nine digits, so such a key is refused.
      if (stake < 0) return std::nullopt;
      return TableKey{rules, kind, stake};
    }
  }
  return std::nullopt;
}

}  // namespace zx::rules
