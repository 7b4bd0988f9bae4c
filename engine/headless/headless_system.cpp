/*
 * Stands in for the platform on a headless device: screenshots and downloads are recorded in
 * lists, with optional callbacks to write the file or supply the picture. audioOf and systemOf get
 * the headless backends back from a device by a downcast.
 */
#include <cassert>

#include <spdlog/spdlog.h>

#include "engine/headless/headless.h"

namespace zx::headless {

void HeadlessSystem::captureScreenshot(std::string_view path) {
  screenshots.emplace_back(path);
  if (screenshotWriter) screenshotWriter(std::string(path));
}

// Answers on the device's next frame, like a real download finishing later.
void HeadlessSystem::downloadPicture(std::string_view url, std::function<void(PictureRef)> done) {
  // Recorded before the device lookup, so a request nobody can answer still shows in the list.
  downloads.emplace_back(url);
  Device* d = device_ ? device_ : (hasCurrentDevice() ? &currentDevice() : nullptr);
  if (!d) {
    spdlog::error("downloadPicture {} with no device to answer on", url);
    return;
  }
  // The source runs now and just the answer waits; with no source, done gets a null picture.
  PictureRef picture = pictureSource ? pictureSource(std::string(url)) : nullptr;
  if (done) d->post([picture = std::move(picture), done = std::move(done)] { done(picture); });
}

HeadlessAudio& audioOf(EngineDevice& device) {
  auto* a = dynamic_cast<HeadlessAudio*>(&device.audio());
  assert(a && "device has no headless audio");
  return *a;
}

HeadlessSystem& systemOf(EngineDevice& device) {
  auto* s = dynamic_cast<HeadlessSystem*>(&device.system());
  assert(s && "device has no headless system");
  return *s;
}

}  // namespace zx::headless
