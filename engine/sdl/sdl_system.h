#pragma once
// The device's system calls on a desktop or phone with SDL: links open in the browser, quit ends
// the loop, screenshots go through the off-screen renderer, vibration is logged (desktops have
// none), and picture downloads answer "none" (there is no web client in the engine).

#include <functional>
#include <string>

#include "platform/engine.h"

namespace zx::sdl {

class SdlSystem : public System {
 public:
  explicit SdlSystem(Device& device) : device_(device) {}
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
  bool quitRequested_ = false;
  int vibrations_ = 0;
};

// A PNG or other image file as a picture; null (logged) when it cannot be read.
PictureRef loadPictureFile(const std::string& path);

}  // namespace zx::sdl
