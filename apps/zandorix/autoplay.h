#pragma once
// Plays the local seats of a headless run the way a player would: by tapping the die and then a
// highlighted pawn at their places on the screen, through the same hit test a window uses.

#include <string>

#include "engine/view/draw_list.h"
#include "engine/view/gesture_router.h"
#include "platform/engine.h"

namespace zx::app {

class Autopilot {
 public:
  explicit Autopilot(Device& device, float interval = 0.35f)
      : device_(device), interval_(interval) {}
  // Call after each frame with the frame's draw list; taps at most once per interval.
  bool step(const view::DrawList& list, view::GestureRouter& input);
  int taps() const { return taps_; }
  int misses() const { return misses_; }  // targets the tap did not reach (something covered them)

 private:
  SceneObject* target() const;
  Device& device_;
  float interval_;
  double next_ = 0;
  int taps_ = 0, misses_ = 0;
};

// What to tap next on a screen, or null; exposed for tests.
SceneObject* nextTapTarget(Device& device);

}  // namespace zx::app
