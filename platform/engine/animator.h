#pragma once
// Animation states played by name. Each state has a length and, optionally, frames that the
// renderer shows on the object's Image while it plays.

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/picture.h"
#include "platform/engine/scheduler.h"

namespace zx {

class Animator : public Component {
 public:
  struct State {
    std::string name;
    float length = 0;
    std::vector<PictureRef> frames;
    bool loop = false;
  };
  // Screen builders, for the dice roll and the chat bubble.
  void addState(State state) { states_.push_back(std::move(state)); }
  // No caller yet: the states added so far.
  const std::vector<State>& states() const { return states_; }
  // The die when it rolls, the chat bubble when a message arrives. Plays a state from its start;
  // onEnd runs once when it has played for its length (never for a looping state, nor when
  // another play() or the object's end comes first).
  void play(std::string_view state, std::function<void()> onEnd = {});
  // The draw list, every frame, for the frame to show.
  const std::string& currentState() const { return current_; }
  // The draw list, every frame. Seconds into the current state: scaled time since it started,
  // times the speed.
  float stateTime() const;
  // The menu's decorative effects, each at its own pace: how fast states play (1 as made, 0
  // holds the frame). A change takes effect from now on, also for a pending end callback.
  void setSpeed(float speed);
  float speed() const { return speed_; }
  // play() and the draw list, for a state's length and frames.
  const State* findState(std::string_view name) const;

 private:
  std::vector<State> states_;
  void scheduleEnd();
  std::string current_;
  double startedAt_ = 0;
  float playedBefore_ = 0;  // state time reached before the last speed change
  float speed_ = 1;
  std::function<void()> onEnd_;
  CallHandle pendingEnd_;
};

}  // namespace zx
