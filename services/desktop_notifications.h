#pragma once
// Local notifications on a desktop: each one waits on the device's clock for its delay, then
// goes to the session's freedesktop notification service over D-Bus when one is reachable, or
// to the log. A notification that is still pending when the program ends is dropped: a desktop
// game only reminds while it runs.

#include <memory>

#include "platform/engine.h"
#include "platform/notifications.h"

namespace zx::services {

// `useDesktop` false: the log only (headless runs, tests).
std::shared_ptr<Notifications> makeDesktopNotifications(Device& device, bool useDesktop);

}  // namespace zx::services
