// Devices side by side on one virtual clock.
#include <algorithm>
#include <cmath>

#include <spdlog/spdlog.h>

#include "engine/headless/headless.h"

namespace zx::headless {

struct Runtime::Impl {
  float frame;
  double now = 0;
  std::vector<std::unique_ptr<EngineDevice>> devices;
  std::vector<std::function<void(double)>> hooks;
  bool stepping = false;
  std::vector<EngineDevice*> removeAfterStep;

  void destroy(EngineDevice& device) {
    std::erase_if(devices, [&](auto& d) { return d.get() == &device; });
  }
};

Runtime::Runtime(float frameSeconds) : impl_(std::make_unique<Impl>()) {
  impl_->frame = std::isfinite(frameSeconds) && frameSeconds > 0 ? frameSeconds : 1.f / 60;
}

// Newest device first, like a stack of phones switched off.
Runtime::~Runtime() {
  while (!impl_->devices.empty()) impl_->devices.pop_back();
}

EngineDevice& Runtime::add(DeviceConfig config) {
  auto device = std::make_unique<EngineDevice>(std::move(config));
  auto audio = std::make_unique<HeadlessAudio>();
  auto system = std::make_unique<HeadlessSystem>();
  audio->attach(*device);
  system->attach(*device);
  device->setAudio(std::move(audio));
  device->setSystem(std::move(system));
  impl_->devices.push_back(std::move(device));
  return *impl_->devices.back();
}

EngineDevice& Runtime::device(size_t index) { return *impl_->devices.at(index); }

size_t Runtime::deviceCount() const { return impl_->devices.size(); }

// A device removed while the runtime steps (by a hook or a device's own callback) goes after
// the step, never under a frame that is still running.
void Runtime::remove(EngineDevice& device) {
  if (impl_->stepping)
    impl_->removeAfterStep.push_back(&device);
  else
    impl_->destroy(device);
}

void Runtime::addStepHook(std::function<void(double now)> hook) {
  impl_->hooks.push_back(std::move(hook));
}

void Runtime::step() {
  Impl& d = *impl_;
  d.stepping = true;
  d.now += d.frame;
  for (size_t i = 0; i < d.hooks.size(); ++i) d.hooks[i](d.now);
  const size_t n = d.devices.size();  // devices added during the step start with the next one
  for (size_t i = 0; i < n && i < d.devices.size(); ++i) {
    EngineDevice* device = d.devices[i].get();
    if (std::find(d.removeAfterStep.begin(), d.removeAfterStep.end(), device) !=
        d.removeAfterStep.end())
      continue;
    device->runFrame(d.frame);
  }
  d.stepping = false;
  auto doomed = std::move(d.removeAfterStep);
  d.removeAfterStep.clear();
  for (auto* device : doomed) d.destroy(*device);
}

void Runtime::advance(double seconds) {
  const double end = impl_->now + seconds - impl_->frame * 1e-3;
  while (impl_->now < end) step();
}

bool Runtime::runUntil(const std::function<bool()>& pred, double maxSeconds) {
  const double end = impl_->now + maxSeconds - impl_->frame * 1e-3;
  while (!pred()) {
    if (impl_->now >= end) return false;
    step();
  }
  return true;
}

double Runtime::now() const { return impl_->now; }
float Runtime::frameSeconds() const { return impl_->frame; }

}  // namespace zx::headless
