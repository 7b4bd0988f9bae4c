// Local notifications wait on the device's clock; cancelling one (or all) drops it before it
// shows, and a new one under the same id replaces the pending one.
#include "services/desktop_notifications.h"

#include <gtest/gtest.h>

#include "engine/headless/headless.h"

namespace zx::services {
namespace {

TEST(DesktopNotifications, WaitOnTheClockAndCancelBeforeTheyShow) {
  headless::Runtime runtime(1.f / 30);
  EngineDevice& device = runtime.add({.name = "d", .dataDir = "", .seed = 1});
  DeviceScope scope(device);
  auto notes = makeDesktopNotifications(device, false);
  const size_t before = device.scheduler().pendingCount();
  notes->schedule(1, "Zandorix", "Get your FREE fortune spin!", 60);
  notes->schedule(1, "Zandorix", "again", 30);
  notes->schedule(2, "Zandorix", "other", 10);
  runtime.advance(0.1);
  EXPECT_EQ(device.scheduler().pendingCount(), before + 2)
      << "the second schedule replaced the first";
  notes->cancel(1);
  runtime.advance(0.1);
  EXPECT_EQ(device.scheduler().pendingCount(), before + 1);
  notes->cancelAll();
  runtime.advance(0.1);
  EXPECT_EQ(device.scheduler().pendingCount(), before);
  notes->schedule(3, "Zandorix", "now", 0);
  runtime.advance(0.1);
  EXPECT_EQ(device.scheduler().pendingCount(), before) << "shown and gone";
}

}  // namespace
}  // namespace zx::services
