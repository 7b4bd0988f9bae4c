#pragma once
// The connection-lost dialog: wait and see it again, play offline, or quit. Created with the
// first screen and kept across screens; GameManager::connectionLost names its object.

#include "platform/engine.h"

namespace zx::online {

class ConnectionLostController : public Component {
 public:
  static constexpr const char* ObjectName = "ConnectionLost";
  static constexpr float RetryPause = 5.0f;

  // The dialog, set in the layout.
  Ref<SceneObject> canvas;
  bool wait = false;
  float waiting = 0;

  // The device's controller, or null.
  static ConnectionLostController* Instance(Device& device = currentDevice());

  void showDialog();
  // Hides the dialog for a pause after which it shows again; starts no connection itself.
  void Retry();
  void OfflineMode();
  void closeApp();
  void destroy();

  void onCreate() override;
  void onUpdate(float dt) override;
};

}  // namespace zx::online
