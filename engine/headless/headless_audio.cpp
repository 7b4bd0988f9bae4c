#include <algorithm>

#include <spdlog/spdlog.h>

#include "engine/headless/headless.h"

namespace zx::headless {

// The volume asked for is kept as given; the master volume is a separate setting to assert on.
void HeadlessAudio::play(const SoundRef& clip, float volume) {
  if (!clip) {
    spdlog::warn("audio: play() without a clip");
    return;
  }
  Device* d = device_ ? device_ : (hasCurrentDevice() ? &currentDevice() : nullptr);
  played.push_back({clip->name(), volume, d ? d->time().realtime() : 0.0, master_});
}

SoundHandle HeadlessAudio::playStoppable(const SoundRef& clip, float volume) {
  play(clip, volume);
  if (!clip) return {};
  return SoundHandle([this, name = clip->name()] { stopped.push_back(name); });
}

int HeadlessAudio::count(std::string_view name) const {
  return static_cast<int>(
      std::count_if(played.begin(), played.end(), [&](const Played& p) { return p.name == name; }));
}

}  // namespace zx::headless
