#pragma once
// The menu's player panel: name, avatar and coins, the coins read again every 0.2 s, and the
// social link button while the account is not linked.

#include "platform/engine.h"

namespace zx::menu {

class MenuProfileView : public Component {
 public:
  static constexpr float CoinsRefresh = 0.2f;

  Ref<Text> playerName;
  Ref<Image> playerAvatar;
  Ref<Text> coinsText;
  Ref<SceneObject> linkButton;

  void onStart() override;
  void onUpdate(float dt) override;

 private:
  void refresh();
  float sinceRefresh_ = 0;
};

}  // namespace zx::menu
