/*
 * Hands a login request to the installed login operation, or answers with failure when there is
 * none.
 */
#include "game/offline/online_login_link.h"

#include <spdlog/spdlog.h>

#include <utility>

namespace zx::offline {

void startOnlineLogin(Device& device, OnlineLoginLink::Done done) {
  auto& link = device.slot<OnlineLoginLink>();
  if (link.login) {
    link.login(std::move(done));
    return;
  }
  spdlog::info(
      "offline menu: no login flow on this device; the online button reports a failed login");
  // Deferred, so `done` does not run inside the caller's own call.
  device.scheduler().after(0, [done = std::move(done)] { done(false); });
}

}  // namespace zx::offline
