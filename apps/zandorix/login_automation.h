#pragma once
// The headless client's --login: presses the login named on the login screen the way a player
// would (or lets the automatic login by the stored type run), and reports where it ended.

#include <string>

#include "platform/engine.h"

namespace zx::app {

class LoginAutomation {
 public:
  // `how`: "guest" or "email:ADDRESS:PASSWORD" (already checked by the options).
  LoginAutomation(Device& device, std::string how) : device_(device), how_(std::move(how)) {}
  // After every frame.
  void step();
  // The menu is up with the profile, the connection-lost dialog shows, or the login was refused.
  bool finished() const;

 private:
  void press();
  Device& device_;
  std::string how_;
  bool pressed_ = false;
};

// One JSON line: screen, player_id, name, coins, avatar, logged_type, connection_lost,
// match_finding (see match_finding_report.h).
std::string loginReport(Device& device);

}  // namespace zx::app
