#pragma once
// zx::NetworkReachability on the desktop: a TCP connection to the game server's port that opens
// within a short time counts as reachable. The probe runs on the shared network thread and
// answers through the device's inbox.

#include <memory>
#include <utility>  // before asio: Boost 1.74 with g++ 12 needs std::exchange declared

#include "platform/network.h"
#include "services/device_link.h"
#include "services/io_thread.h"
#include "services/url.h"

namespace zx::services {

class ServerReachability final : public NetworkReachability {
 public:
  ServerReachability(Device& device, ServerAddress address, double timeoutSeconds = 3);
  ~ServerReachability() override;  // later answers are dropped

  void check(std::function<void(bool reachable)> done) override;

 private:
  std::shared_ptr<IoThread> io_;
  std::shared_ptr<DeviceLink> link_;
  ServerAddress address_;
  double timeoutSeconds_;
};

}  // namespace zx::services
