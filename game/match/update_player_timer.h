#pragma once
// A seat's turn ring: empties in playerTime seconds while shown and not paused, warns once per
// match below a quarter (the warning stops on a pause, at zero and when hidden), and ends the local
// turn when the local ring runs out.

#include "platform/engine.h"

namespace zx {

class GameGUIController;
class GameManager;

class UpdatePlayerTimer : public Component {
 public:
  float playerTime = 20;
  SceneObject* timerObject = nullptr;
  Image* timer = nullptr;  // radial fill 1 (full) .. 0 (empty)
  bool timeSoundsStarted = false;
  std::vector<SoundRef> audioSources;  // [0]: the warning
  GameGUIController* GUIController = nullptr;
  bool myTimer = false;  // the local player's seat
  bool paused = false;

  void Pause();
  void restartTimer();
  // The ring ran out since it was last shown or restarted.
  bool expired() const { return expired_; }

  void onEnable() override;
  void onUpdate(float dt) override;
  void onDisable() override;

 private:
  bool expired_ = false;
  SoundHandle warning_;             // stopped on a pause, at zero and when the ring is hidden
  GameManager* session_ = nullptr;  // the device's session, looked up once
};

}  // namespace zx
