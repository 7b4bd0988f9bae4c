#pragma once
// The login screen's start: the starting coins on the two login buttons, then the splash when a
// login type is stored (the social controller logs in again by it) or the login canvas.

#include "platform/engine.h"

namespace zx::online {

class StartScriptController : public Component {
 public:
  void onStart() override;
};

}  // namespace zx::online
