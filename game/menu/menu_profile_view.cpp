/*
 * Copies the name and avatar from GameManager into the menu by polling; while either is still
 * empty, what the layout shows stays in place.
 */
#include "game/menu/menu_profile_view.h"

#include "game/session/game_manager.h"

namespace zx::menu {

void MenuProfileView::onStart() { refresh(); }

void MenuProfileView::onUpdate(float dt) {
  sinceRefresh_ += dt;
  if (sinceRefresh_ < Refresh) return;
  sinceRefresh_ = 0;
  refresh();
}

void MenuProfileView::refresh() {
  auto& gm = GameManager::Instance();
  if (playerName && !gm.nameMy.empty()) playerName->text = gm.nameMy;
  if (playerAvatar && gm.avatarMy) playerAvatar->picture = gm.avatarMy;
}

}  // namespace zx::menu
