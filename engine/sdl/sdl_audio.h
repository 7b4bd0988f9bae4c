#pragma once
// Sound through SDL2_mixer. Each clip is converted once to the device's format and kept as a
// mixer chunk; the master volume scales every channel. Without an audio device it stays silent
// (and says so once in the log).

#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/sdl/sdl_libraries.h"
#include "platform/engine.h"

struct Mix_Chunk;

namespace zx::sdl {

class SdlAudio : public Audio {
 public:
  SdlAudio();
  ~SdlAudio() override;
  void play(const SoundRef& clip, float volume = 1) override;
  SoundHandle playStoppable(const SoundRef& clip, float volume = 1) override;
  void setMasterVolume(float volume) override;
  float masterVolume() const override { return master_; }
  bool hasDevice() const { return libs_->audioOpen(); }
  size_t chunkCount() const { return chunks_.size(); }

 private:
  struct Chunk {
    SoundRef holder;
    std::vector<uint8_t> data;  // what the chunk points at
    Mix_Chunk* chunk = nullptr;
  };
  Chunk* chunkFor(const SoundRef& clip);
  // The channel the clip started on, or -1.
  int start(const SoundRef& clip, float volume, Mix_Chunk** chunk);

  std::shared_ptr<SdlLibraries> libs_;
  float master_ = 1;
  std::unordered_map<const SoundClip*, std::unique_ptr<Chunk>> chunks_;
};

}  // namespace zx::sdl
