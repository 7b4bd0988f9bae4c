#pragma once
// A decorative sparkle of the menu: hidden at first, it appears after a random 0 to 1 s and then
// plays "Menu_Effect" at a random speed between 0.1 and 0.3.

#include "platform/engine.h"

namespace zx::menu {

class MenuEffect : public Component {
 public:
  static constexpr const char* State = "Menu_Effect";

  void onCreate() override;
  void start();
};

}  // namespace zx::menu
