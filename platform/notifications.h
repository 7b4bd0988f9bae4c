#pragma once
// Local notifications: a message the device shows outside the game at a later time (the free
// fortune spin). Desktop: the session's notification service over D-Bus when it is reachable,
// otherwise a log line. A device without a provider shows none; game code then only logs.

#include <string>

namespace zx {

class Notifications {
 public:
  virtual ~Notifications() = default;
  // The fortune wheel, when the free spin's period starts: shows `title` and `body` after
  // `delaySeconds`, replacing a pending notification with the same id.
  virtual void schedule(int id, const std::string& title, const std::string& body,
                        double delaySeconds) = 0;
  // The settings window when notifications are turned off.
  virtual void cancel(int id) = 0;
  // The user switch.
  virtual void cancelAll() = 0;
};

}  // namespace zx
