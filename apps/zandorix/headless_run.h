#pragma once
#include "apps/zandorix/options.h"

namespace zx::app {
// No window: virtual time, the local seats played automatically, then the screenshot.
int runHeadless(const Options& options);
// A window on the real clock.
int runWindow(const Options& options);
}  // namespace zx::app
