// The main menu ("MenuScene") as far as the login needs it: the player's name, avatar and coins,
// the social link button and the way to the pass-and-play menu.
//
// Pictures: offline_menu_background, avatar_frame, coin, button_social, button_menu
#include "game/menu/facebook_manager.h"
#include "game/menu/menu_profile_view.h"
#include "game/scenes/art/art.h"
#include "game/scenes/online_widgets.h"
#include "game/scenes/screens.h"

namespace zx::scenes {

using namespace online_ui;

void buildMenuScreen(Device& device) {
  auto& canvas = device.scene().create("MenuCanvas");
  canvas.setSize(kCanvas);
  canvas.add<Image>().picture = art::picture("offline_menu_background");
  auto& view = canvas.createChild("PlayerPanel").add<menu::MenuProfileView>();

  auto& avatar = picture(canvas, "PlayerAvatar", "avatar_0", {-300, 700}, {260, 260});
  view.playerAvatar = avatar.get<Image>();
  view.playerName = &label(canvas, "PlayerName", "", {150, 750}, {600, 100}, 56);
  view.playerName->bold = true;
  picture(canvas, "CoinIcon", "coin", {-60, 640}, {80, 80});
  view.coinsText = &label(canvas, "CoinsText", "", {150, 640}, {360, 90}, 52);

  auto& link =
      button(canvas, "FacebookLinkButton", "button_social", "LINK ACCOUNT", {0, 0}, {700, 170},
             callOn<menu::FacebookManager>(&menu::FacebookManager::Instance,
                                           &menu::FacebookManager::FBLinkAccount));
  view.linkButton = &link.object();
  button(canvas, "PassAndPlayButton", "button_menu", "PASS & PLAY", {0, -250}, {700, 170},
         [] { currentDevice().screens().load("Offline_Menu"); });
  buildMatchFindingScreen(device);
  ensureLongLivedControllers(device);
}

}  // namespace zx::scenes
