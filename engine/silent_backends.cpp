/*
 * Logs each system request instead of carrying it out; only a picture download still answers its
 * caller.
 */
#include "engine/silent_backends.h"

#include <spdlog/spdlog.h>

namespace zx {

void SilentSystem::vibrate() { spdlog::debug("vibrate (no backend)"); }
void SilentSystem::openLink(std::string_view url) {
  spdlog::info("open link {} (no backend)", url);
}
void SilentSystem::quit() { spdlog::info("quit requested (no backend)"); }
void SilentSystem::captureScreenshot(std::string_view path) {
  spdlog::info("screenshot {} (no backend)", path);
}

void SilentSystem::downloadPicture(std::string_view url, std::function<void(PictureRef)> done) {
  spdlog::info("picture download {} (no backend)", url);
  // The answer is a null picture, handed to post rather than called from inside the request.
  if (done) device_.post([done = std::move(done)] { done(nullptr); });
}

}  // namespace zx
