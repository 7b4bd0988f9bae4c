#pragma once
// The connection-lost dialog: try again, play offline, or quit. Trying again logs in again the
// way the player last did (the dialog comes back only if that fails); without a login to
// repeat the dialog comes back after a pause. A match that loses its connection first tells the
// player what happened to it. Created with the first screen and kept across screens;
// GameManager::connectionLost names its object.

#include <functional>
#include <string>

#include "platform/engine.h"

namespace zx::online {

class ConnectionLostController : public Component {
 public:
  static constexpr const char* ObjectName = "ConnectionLost";
  static constexpr float RetryPause = 5.0f;

  // The dialog, set in the layout.
  Ref<SceneObject> canvas;
  // The notice of a match whose connection was lost, with its text; set in the layout.
  Ref<SceneObject> matchLostCanvas;
  Ref<Text> matchLostText;
  bool wait = false;
  float waiting = 0;

  // The device's controller, or null.
  static ConnectionLostController* Instance(Device& device = currentDevice());

  void showDialog();
  // Hides the dialog and logs in again (the reconnecting window shows meanwhile); without a
  // login to repeat, the dialog shows again after RetryPause.
  void Retry();
  // Tells the player that the match ended with the connection and what became of the stake;
  // `then` runs when they close the notice.
  void showMatchLost(const std::string& text, std::function<void()> then);
  // The notice's button.
  void closeMatchLost();
  void OfflineMode();
  void closeApp();
  void destroy();

  void onCreate() override;
  void onUpdate(float dt) override;

 private:
  std::function<void()> afterMatchLost_;
};

}  // namespace zx::online
