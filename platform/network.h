#pragma once
// Whether the game's servers can be reached at all: the connection-lost dialog asks at start and
// before a retry. On a phone the platform's reachability; on the desktop whether the game
// server answers on its port. services/ implements it; game code reaches it as
// currentDevice().service<zx::NetworkReachability>() (none provided: assume reachable).

#include <functional>

namespace zx {

class NetworkReachability {
 public:
  virtual ~NetworkReachability() = default;
  // Answers once, on the device's frame: whether the network (the server) is reachable now.
  virtual void check(std::function<void(bool reachable)> done) = 0;
};

}  // namespace zx
