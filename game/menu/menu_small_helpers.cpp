/*
 * Three one-method components; only the advert panel keeps state, a tap count that hides it at 2,
 * 4 and 6.
 */
#include "game/menu/menu_small_helpers.h"

#include <spdlog/spdlog.h>

namespace zx::menu {

void ClearStoredPreferences::clear() {
  device().prefs().deleteAll();
  device().prefs().save();
}

void HouseAdsControllerDisablePanel::disable() {
  if (++hitCount % 2 == 0) object().setActive(false);
}

void CrossPromoScript::MoreGames() { spdlog::info("menu: no cross promotion is ready"); }

}  // namespace zx::menu
