#pragma once
// The ring round a pawn that may be chosen breathes: it grows and glows and settles back, so
// the pawns a player may move stand out from across the board. A self-timed decoration; the
// ring's own visibility says which pawns are offered.

#include "platform/engine.h"

namespace zx::art::motion {

class RingPulse : public Component {
 public:
  float period = 0.9f;  // one breath, in seconds at amount 1
  float growth = 0.2f;  // the largest extra scale
  float amount = 1;     // the animation setting; 0 holds the ring at its middle size
  Ref<Image> glow;      // brightened with the breath, when set

  void onEnable() override;
  void onUpdate(float dt) override;
  // Extra scale at the current moment, 0 .. growth.
  float swell() const;

 private:
  void apply();
  float elapsed_ = 0;
};

}  // namespace zx::art::motion
