#pragma once
// The backends an EngineDevice starts with: no sound, and system requests only logged.
// The headless runtime swaps in recording ones, the SDL backend real ones.

#include "platform/engine.h"

namespace zx {

class SilentAudio final : public Audio {
 public:
  void play(const SoundRef&, float) override {}
  void setMasterVolume(float volume) override { master_ = volume; }
  float masterVolume() const override { return master_; }

 private:
  float master_ = 1;
};

class SilentSystem final : public System {
 public:
  explicit SilentSystem(Device& device) : device_(device) {}
  void vibrate() override;
  void openLink(std::string_view url) override;
  void quit() override;
  void captureScreenshot(std::string_view path) override;
  void downloadPicture(std::string_view url, std::function<void(PictureRef)> done) override;

 private:
  Device& device_;
};

}  // namespace zx
