#pragma once
// A coin text of the economy's windows: the local player's balance, read again every 0.2 s.

#include "platform/engine.h"

namespace zx::economy {

class CoinsBalanceText : public Component {
 public:
  static constexpr float Refresh = 0.2f;
  Text* text = nullptr;
  void onEnable() override { show(); }
  void onUpdate(float dt) override;

 private:
  void show();
  float since_ = 0;
};

}  // namespace zx::economy
