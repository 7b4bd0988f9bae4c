#pragma once
// Sound through Web Audio. Browsers start audio only after the player's first tap; clips played
// before then are silent, as a muted phone's would be.

#include <unordered_map>

#include "platform/engine.h"

namespace zx::web {

class WebAudio final : public Audio {
 public:
  void play(const SoundRef& clip, float volume) override;
  SoundHandle playStoppable(const SoundRef& clip, float volume) override;
  void setMasterVolume(float volume) override { master_ = volume; }
  float masterVolume() const override { return master_; }

 private:
  int start(const SoundRef& clip, float volume);  // the playing handle, 0 when silent

  std::unordered_map<const SoundClip*, std::pair<int, SoundRef>> uploaded_;
  int nextId_ = 1;
  float master_ = 1;
};

}  // namespace zx::web
