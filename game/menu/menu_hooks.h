#pragma once
// Calls from the menu into parts of the game that other folders own. Each hook has a default
// that only logs; the owner installs the real operation on the device.
//   showInterstitial           the interstitial advert (adverts)
//   showRewardedVideoForCoins  the rewarded video that pays coins (adverts)
//   openFortuneWheel           the fortune wheel window (economy)
//   openShop                   the chat and emoji shop (economy)
//   openFriends                the friends window (friends)

#include <functional>

namespace zx::menu {

struct MenuHooks {
  std::function<void()> showInterstitial;
  std::function<void()> showRewardedVideoForCoins;
  std::function<void()> openFortuneWheel;
  std::function<void()> openShop;
  std::function<void()> openFriends;

  // The current device's hooks.
  static MenuHooks& instance();
};

// The menu's calls through the current device's hooks.
void callShowInterstitial();
void callShowRewardedVideoForCoins();
void callOpenFortuneWheel();
void callOpenShop();
void callOpenFriends();
// A new private room for the configured table, through the online manager's matchmaking.
void callCreatePrivateRoom();

}  // namespace zx::menu
