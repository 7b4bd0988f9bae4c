#pragma once
// An empty seat that waits: its sweep turns and the caption's dots count up, so a wait never
// looks frozen. A self-timed decoration; nothing waits for it.

#include <string>

#include "platform/engine.h"

namespace zx::art::motion {

class SeatWait : public Component {
 public:
  Ref<SceneObject> sweep;  // turned once per `period`
  Ref<Text> caption;       // `word` and one to three dots
  std::string word = "Waiting";
  float period = 1.6f;
  float amount = 1;  // the animation setting; 0 holds the sweep still, the dots still count

  void onEnable() override;
  void onUpdate(float dt) override;

 private:
  void show(int dots);
  float elapsed_ = 0;
  int dots_ = -1;
};

}  // namespace zx::art::motion
