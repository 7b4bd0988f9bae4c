// A client built without SDL: headless runs only, and no pictures of the screen.
#include <spdlog/spdlog.h>

#include "apps/zandorix/headless_run.h"
#include "apps/zandorix/screen_capture.h"

namespace zx::app {

ScreenCapture makeScreenCapture(std::string& error) {
  error.clear();
  return {};
}

int runWindow(const Options&) {
  spdlog::error("this build has no window (built without SDL); use --headless");
  return 1;
}

}  // namespace zx::app
