/*
 * Narrows table texts to those the game offers: parseTableKey, parseDecimal and ruleModeNamed read
 * the text, and stakes must also stand in kTableStakes.
 */
#include "rules/offered_tables.h"

#include <algorithm>

#include "rules/match_commands.h"

namespace zx::rules {

bool isOfferedStake(std::int64_t stake) {
  return std::find(kTableStakes.begin(), kTableStakes.end(), stake) != kTableStakes.end();
}

std::optional<TableKey> offeredTable(std::string_view key) {
  auto table = parseTableKey(key);
  if (!table || table->kind == TableKey::Kind::Private || !isOfferedStake(table->stake))
    return std::nullopt;
  return table;
}

std::optional<std::int64_t> offeredPrivateStake(std::string_view text) {
  const int stake = parseDecimal(text);
  // A negative result marks text that is no decimal.
  if (stake < 0 || !isOfferedStake(stake)) return std::nullopt;
  return stake;
}

std::optional<RuleMode> privateTableMode(std::optional<std::string_view> modeName) {
  // Only an absent name gets the default; an empty one is looked up and refused.
  if (!modeName) return kRuleModes[0];
  return ruleModeNamed(*modeName);
}

}  // namespace zx::rules
