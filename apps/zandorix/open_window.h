#pragma once
// --open NAME: a window of the economy opened once the first screen (or, with --login, the menu)
// is up, for automation and screenshots.
//   wheel, shop, emoji-shop   the fortune wheel, the shop on its phrase or emoji tab
//   interstitial, video       an advert, once one has loaded (video: the rewarded one for coins)
//   chat                      the match screen's chat window

#include <string>

#include "platform/engine.h"

namespace zx::app {

bool isKnownWindow(const std::string& name);
// Inside the device's scope, before the first frame. `screen`: where the window opens.
void openWindowWhenReady(Device& device, const std::string& name, const std::string& screen);

}  // namespace zx::app
