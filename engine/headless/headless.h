#pragma once
// Headless backends and the virtual-time runtime: several devices side by side on one clock,
// for tests, the simulator and automation.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine_device.h"

namespace zx::headless {

// Records what was played.
class HeadlessAudio : public Audio {
 public:
  struct Played {
    std::string name;
    float volume;
    double at;     // device realtime seconds
    float master;  // the master volume it played at
  };
  std::vector<Played> played;
  std::vector<std::string> stopped;  // names of stoppable sounds ended early, in order
  void play(const SoundRef& clip, float volume = 1) override;
  SoundHandle playStoppable(const SoundRef& clip, float volume = 1) override;
  // The device whose realtime stamps the plays (set by the runtime; else the current device).
  void attach(Device& device) { device_ = &device; }
  void setMasterVolume(float volume) override { master_ = volume; }
  float masterVolume() const override { return master_; }
  int count(std::string_view name) const;

 private:
  float master_ = 1;
  Device* device_ = nullptr;
};

// Records every request; downloads answer from `pictureSource` (null when unset).
class HeadlessSystem : public System {
 public:
  int vibrations = 0;
  bool quitRequested = false;
  std::vector<std::string> openedLinks, screenshots, downloads;
  std::function<PictureRef(const std::string& url)> pictureSource;
  // Set by the SDL backend's off-screen renderer so that screenshots are real PNGs.
  std::function<void(const std::string& path)> screenshotWriter;

  void vibrate() override { ++vibrations; }
  void openLink(std::string_view url) override { openedLinks.emplace_back(url); }
  void quit() override { quitRequested = true; }
  void captureScreenshot(std::string_view path) override;
  void downloadPicture(std::string_view url, std::function<void(PictureRef)> done) override;
  // The device that receives download answers (set by the runtime; else the current device).
  void attach(Device& device) { device_ = &device; }

 private:
  Device* device_ = nullptr;
};

HeadlessAudio& audioOf(EngineDevice& device);    // the device's HeadlessAudio (asserts it is one)
HeadlessSystem& systemOf(EngineDevice& device);  // likewise

// What a player would see, for assertions and failure messages.
// The scene as an indented tree: name, [inactive], position, and a Text's text.
std::string describeScene(const Scene& scene);
// Texts of active, enabled Text components with something to show, in drawing order.
std::vector<std::string> visibleTexts(const Scene& scene);

// Devices on one virtual clock. Each step runs every device's frame with the same dt, in the
// order they were added, each inside its own DeviceScope.
class Runtime {
 public:
  explicit Runtime(float frameSeconds = 1.f / 60);
  ~Runtime();
  EngineDevice& add(DeviceConfig config);
  EngineDevice& device(size_t index);
  size_t deviceCount() const;
  void remove(EngineDevice& device);  // a phone switched off

  // Hooks run before every step (e.g. the in-memory network delivering due messages).
  void addStepHook(std::function<void(double now)> hook);

  void step();
  void advance(double seconds);  // steps until `seconds` of virtual time have passed
  // Steps until pred() is true or maxSeconds have passed; returns pred().
  bool runUntil(const std::function<bool()>& pred, double maxSeconds);
  double now() const;  // virtual seconds since the runtime started
  float frameSeconds() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace zx::headless
