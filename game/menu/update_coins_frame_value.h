#pragma once
// A coin text that keeps itself current: every 0.2 s it compares the shown amount with the
// player's balance and writes the grouped amount when they differ ("5 000", "05", "0").

#include "platform/engine.h"

namespace zx::menu {

class UpdateCoinsFrameValue : public Component {
 public:
  static constexpr float Interval = 0.2f;

  int currentValue = 0;
  Ref<Text> text;  // its own text unless the layout sets another

  void CheckAndUpdateValue();

  void onCreate() override;
  void onStart() override;
  void onUpdate(float dt) override;

 private:
  float sinceCheck_ = 0;
  bool shownOnce_ = false;
};

}  // namespace zx::menu
