/*
 * Keeps one local notification in step with the wheel's next free spin. The due time goes into the
 * preferences first and reaches the notification service only if the setting allows it; switching
 * the setting on later reads that text back and takes the same scheduling path.
 */
#include "game/session/free_spin_reminder.h"

#include <spdlog/spdlog.h>

#include <charconv>
#include <string>

#include "game/config/prefs_keys.h"
#include "platform/notifications.h"

namespace zx {

namespace {

constexpr double kTicksPerSecond = 1e7;
constexpr const char* kTitle = "Free spin ready";
constexpr const char* kBody = "Your free spin of the fortune wheel is waiting.";

// The stored value is inverted: 1 means off, so a device with nothing stored reads 0 and gets
// reminders.
bool notificationsOn(const Preferences& prefs) {
  return prefs.getInt(PrefsKeys::EnableNotifications, 0) != 1;
}

void scheduleAt(Device& device, int64_t dueTicks) {
  auto* n = device.service<Notifications>();
  if (!n) {
    spdlog::info("wheel: no local notifications on this device; no free-spin reminder");
    return;
  }
  // The service is given a delay in seconds: 216000000000 ticks ahead divided by 1e7 is 21600, six
  // hours. A due time already reached schedules nothing.
  const int64_t now = device.time().localNowTicks();
  if (dueTicks <= now) return;
  n->schedule(kFreeSpinNotificationId, kTitle, kBody,
              static_cast<double>(dueTicks - now) / kTicksPerSecond);
}

}  // namespace

void scheduleFreeSpinReminder(Device& device, int64_t dueTicks) {
  Preferences& prefs = device.prefs();
  prefs.setString(PrefsKeys::FreeSpinReminderTicks, std::to_string(dueTicks));
  if (notificationsOn(prefs)) scheduleAt(device, dueTicks);
}

void applyFreeSpinReminderSetting(Device& device, bool on) {
  if (!on) {
    if (auto* n = device.service<Notifications>())
      n->cancel(kFreeSpinNotificationId);
    else
      spdlog::info("settings: no local notifications on this device; nothing to cancel");
    return;
  }
  const std::string kept = device.prefs().getString(PrefsKeys::FreeSpinReminderTicks, "");
  if (kept.empty()) return;
  int64_t due = 0;
  const auto r = std::from_chars(kept.data(), kept.data() + kept.size(), due);
  // Both checks are needed: for "123abc" from_chars succeeds with 123 and only the end pointer
  // shows the rest.
  if (r.ec != std::errc() || r.ptr != kept.data() + kept.size()) {
    spdlog::warn("settings: kept free-spin time '{}' is no number", kept);
    return;
  }
  scheduleAt(device, due);
}

}  // namespace zx
