#pragma once
// The device's system calls on a desktop or phone with SDL: links open in the browser, quit ends
// the loop, screenshots go through the off-screen renderer, vibration is logged (desktops have
// none), and pictures come over HTTP(S) into a cache in the device's data folder
// (picture_download.h).

#include <functional>
#include <memory>
#include <string>

#include "engine/sdl/http_fetch.h"
#include "platform/engine.h"

namespace zx::sdl {

class PictureDownloads;

class SdlSystem : public System {
 public:
  // Downloaded pictures are cached in the data folder of an EngineDevice.
  explicit SdlSystem(Device& device);
  // `dataDir` empty: downloaded pictures are not cached.
  SdlSystem(Device& device, std::string dataDir, FetchLimits limits)
      : device_(device), dataDir_(std::move(dataDir)), limits_(limits) {}
  ~SdlSystem() override;
  // Set by whoever can draw the scene (the window app).
  std::function<bool(const std::string& path)> screenshotWriter;

  void vibrate() override;
  void openLink(std::string_view url) override;
  void quit() override { quitRequested_ = true; }
  void captureScreenshot(std::string_view path) override;
  void downloadPicture(std::string_view url, std::function<void(PictureRef)> done) override;

  bool quitRequested() const { return quitRequested_; }
  int vibrations() const { return vibrations_; }

 private:
  Device& device_;
  std::string dataDir_;
  FetchLimits limits_;
  std::shared_ptr<PictureDownloads> downloads_;  // made at the first download
  bool quitRequested_ = false;
  int vibrations_ = 0;
};

// A PNG or other image file as a picture; null (logged) when it cannot be read.
PictureRef loadPictureFile(const std::string& path);

}  // namespace zx::sdl
