#pragma once
// The economy's windows and controllers, and the ways into them the menu calls.
//
//   openFortuneWheel(device)        the fortune wheel over the current screen
//   openShop(device, tab)           the chat and emoji shop over the current screen
//   showCoinsVideo(device)          the rewarded video for 200 coins
//   showInterstitial(device)        an interstitial, when one is ready (the caller decides when)
//
// The windows are built on the current screen the first time they open and vanish with it.

#include <string>
#include <vector>

#include "platform/engine.h"

namespace zx {
class GameGUIController;
}

namespace zx::scenes {

enum class ShopTab { Chat, Emoji };

inline constexpr const char* FortuneWheelWindowName = "FortuneWheelWindow";
inline constexpr const char* ShopWindowName = "ShopWindow";

void openFortuneWheel(Device& device);
void openShop(Device& device, ShopTab tab = ShopTab::Chat);
void showCoinsVideo(Device& device);
void showInterstitial(Device& device);

// The advert controller, kept across screens; made when missing (with the first screen).
void ensureAdsManager(Device& device);

// Layouts. The wheel and the shop are full-screen windows, built hidden.
SceneObject& buildFortuneWheelWindow(Device& device);
SceneObject& buildShopWindow(Device& device);
void selectShopTab(SceneObject& shopWindow, ShopTab tab);
// The match screen's chat window, opened by its CHAT button.
void buildChatWindow(SceneObject& canvas, GameGUIController& gui);

// The house adverts' cards: picture names and the texts written on them.
struct AdvertCard {
  std::string picture, title, line;
};
std::vector<AdvertCard> houseAdvertCards();

}  // namespace zx::scenes
