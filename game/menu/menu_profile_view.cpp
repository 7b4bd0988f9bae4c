#include "game/menu/menu_profile_view.h"

#include <string>

#include "game/config/coin_text.h"
#include "game/config/prefs_keys.h"
#include "game/session/game_manager.h"
#include "platform/social.h"

namespace zx::menu {

void MenuProfileView::onStart() {
  auto& gm = GameManager::Instance();
  if (playerName) gm.myNameObject = &playerName->object();
  if (playerAvatar) gm.myAvatarObject = &playerAvatar->object();
  if (coinsText) gm.coinsTextMenu = &coinsText->object();
  if (linkButton) {
    gm.FacebookLinkButton = linkButton.get();
    const bool linked = device().prefs().getString(PrefsKeys::LoggedType) == LoggedTypes::Facebook;
    linkButton->setActive(!linked && device().service<SocialClient>() != nullptr);
  }
  refresh();
}

void MenuProfileView::onUpdate(float dt) {
  sinceRefresh_ += dt;
  if (sinceRefresh_ < CoinsRefresh) return;
  sinceRefresh_ = 0;
  refresh();
}

void MenuProfileView::refresh() {
  auto& gm = GameManager::Instance();
  if (playerName) playerName->text = gm.nameMy;
  if (playerAvatar && gm.avatarMy) playerAvatar->picture = gm.avatarMy;
  if (coinsText) coinsText->text = coinText(gm.myPlayerData.GetCoins());
}

}  // namespace zx::menu
