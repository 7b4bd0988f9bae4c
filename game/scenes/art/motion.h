#pragma once
// How things move between the places the rules give them: the hop of a pawn's step, the flight
// of a captured pawn back to its yard, the die's rattle and a win's burst of sparks. Pure curves
// over the progress t of a movement the caller already times, plus one self-timed decoration;
// none of them starts, delays or ends anything the game waits for.
//
// Every curve takes `amount`, the player's animation setting as a factor (0: no extra motion,
// 1: as designed); at 0 each curve is the straight line or the rest pose.

#include <string>
#include <vector>

#include "platform/engine.h"

namespace zx::art::motion {

// Lift above the straight line of a hop at t in [0, 1]; exactly 0 at both ends.
float hopLift(float t, float height, float amount);
// A captured pawn's way home at t in [0, 1]: an arc bowed sideways by a quarter of the
// distance, exactly `from` at 0 and `to` at 1.
Vec2 flightPoint(Vec2 from, Vec2 to, float t, float amount);
// The pawn's turn while it flies, in degrees: one full turn, back upright at the end.
float flightSpin(float t, float amount);
// The die's shake at t seconds into a roll of `length` seconds: a rotation in degrees and a
// small offset, both back to rest at the end.
float rattleAngle(float t, float length, float amount);
Vec2 rattleOffset(float t, float length, float amount);

// A short burst of sparks round a point that fades by itself. Add it to an empty object placed
// where the burst should be; burst() may be called again at any time.
class SparkBurst : public Component {
 public:
  std::vector<PictureRef> sparks;  // the pictures, used in turn
  int count = 12;
  float radius = 220;    // how far the sparks fly
  float seconds = 1.2f;  // how long at amount 1; a larger amount is faster
  float amount = 1;

  void burst();
  bool running() const { return running_; }
  void onUpdate(float dt) override;

 private:
  void place(float progress);
  std::vector<SceneObject*> pieces_;
  float elapsed_ = 0;
  bool running_ = false;
};

}  // namespace zx::art::motion
