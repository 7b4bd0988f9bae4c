#pragma once
// How the offline menu's online button reaches the login flow: the login controller installs its
// login operation here (per device). Until one is installed, every attempt fails on the next
// frame, the way a failed login answers.

#include <functional>

#include "platform/engine.h"

namespace zx::offline {

struct OnlineLoginLink {
  using Done = std::function<void(bool success)>;
  std::function<void(Done)> login;
};

// Starts a login for the offline menu; `done` runs on the device's frame.
void startOnlineLogin(Device& device, OnlineLoginLink::Done done);

}  // namespace zx::offline
