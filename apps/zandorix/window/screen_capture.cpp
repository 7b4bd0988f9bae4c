/*
 * Builds a capture callback that shares ownership of one off-screen renderer; when the renderer
 * cannot be made, the reason goes to `error`.
 */
#include "apps/zandorix/screen_capture.h"

#include <exception>
#include <memory>

#include "engine/sdl/offscreen.h"

namespace zx::app {

ScreenCapture makeScreenCapture(std::string& error) {
  try {
    auto offscreen = std::make_shared<sdl::OffscreenRenderer>();
    return [offscreen](const Scene& scene, const std::string& path) {
      return offscreen->capture(scene, path);
    };
  } catch (const std::exception& e) {
    error = e.what();
    return {};
  }
}

}  // namespace zx::app
