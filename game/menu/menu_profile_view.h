#pragma once
// The menu's name and avatar, read again every 0.2 s: a social picture or a new name that
// arrives after the menu opened shows without a reload.

#include "platform/engine.h"

namespace zx::menu {

class MenuProfileView : public Component {
 public:
  static constexpr float Refresh = 0.2f;

  Ref<Text> playerName;
  Ref<Image> playerAvatar;

  void onStart() override;
  void onUpdate(float dt) override;

 private:
  void refresh();
  float sinceRefresh_ = 0;
};

}  // namespace zx::menu
