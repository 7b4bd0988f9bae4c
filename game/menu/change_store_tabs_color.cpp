/*
 * Marks the selected store tab by its tint: the start takes the third tab's laid-out tint as the
 * selected colour before the first recolouring overwrites it.
 */
#include "game/menu/change_store_tabs_color.h"

namespace zx::menu {

void ChangeStoreTabsColor::onStart() {
  if (tabs.size() > 2 && tabs[2]) normalColor = tabs[2]->tint;
  SetSelectectedTab(2);
}

void ChangeStoreTabsColor::SetSelectectedTab(size_t index) {
  for (size_t k = 0; k < tabs.size(); ++k)
    if (tabs[k]) tabs[k]->tint = k == index ? normalColor : otherColor;
}

}  // namespace zx::menu
