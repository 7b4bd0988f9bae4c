#pragma once
// Small screen-wide helpers of the menu: the action that clears the preferences store, the
// house-advert panel that closes on every second tap, and the cross-promotion button.

#include "platform/engine.h"

namespace zx::menu {

class ClearStoredPreferences : public Component {
 public:
  void clear();
};

class HouseAdsControllerDisablePanel : public Component {
 public:
  int hitCount = 0;
  // Counts a tap; hides the panel on every second one.
  void disable();
};

// There is no cross-promotion service: the button only logs that nothing is ready.
class CrossPromoScript : public Component {
 public:
  void MoreGames();
};

}  // namespace zx::menu
