#pragma once
// The local notification that the fortune wheel's free spin is ready: scheduled for the next
// free spin while the Notifications setting is on, cancelled when it is turned off. The due
// time is kept in the preferences ("FreeSpinReminderTicks") so turning the setting back on
// schedules it again.

#include <cstdint>

#include "platform/engine.h"

namespace zx {

inline constexpr int kFreeSpinNotificationId = 1;

// The wheel, when a free spin starts the next period: due at `dueTicks` (device ticks).
void scheduleFreeSpinReminder(Device& device, int64_t dueTicks);
// The settings window: on schedules the kept due time again (when it lies ahead), off cancels.
void applyFreeSpinReminderSetting(Device& device, bool on);

}  // namespace zx
