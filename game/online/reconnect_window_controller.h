#pragma once
// The reconnecting window: shown while a retry of the connection-lost dialog logs in again.
// Created with the first screen and kept across screens; registers the window as
// GameManager::reconnectingWindow.

#include "platform/engine.h"

namespace zx::online {

class ReconnectWindowController : public Component {
 public:
  // Set in the layout.
  Ref<SceneObject> window;

  void onCreate() override;
  void onStart() override;
};

}  // namespace zx::online
