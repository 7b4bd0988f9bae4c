/*
 * Plays clips through SDL_mixer on the device held by the shared SdlLibraries. Both play calls go
 * through start(), which gets the clip's converted chunk from chunkFor(), picks a channel, sets
 * its volume and plays it. Chunks stay in chunks_ until the destructor, because the mixer reads
 * their samples in place. With no open device, start() returns -1 before anything is converted.
 */
#include "engine/sdl/sdl_audio.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cstring>

namespace zx::sdl {

SdlAudio::SdlAudio() : libs_(SdlLibraries::acquire(true)) {
  if (!libs_->audioOpen()) spdlog::warn("audio: no device, sounds are muted");
}

SdlAudio::~SdlAudio() {
  // Playback stops before the chunks are freed, and the sample vectors go later still, with
  // chunks_.
  if (libs_->audioOpen()) Mix_HaltChannel(-1);
  for (auto& [k, c] : chunks_)
    if (c->chunk) Mix_FreeChunk(c->chunk);
}

void SdlAudio::setMasterVolume(float volume) {
  master_ = std::clamp(volume, 0.f, 1.f);
  if (libs_->audioOpen()) Mix_MasterVolume(static_cast<int>(master_ * MIX_MAX_VOLUME + 0.5f));
}

// Mono 16-bit at the clip's rate, converted by SDL to whatever the device plays.
SdlAudio::Chunk* SdlAudio::chunkFor(const SoundRef& clip) {
  auto it = chunks_.find(clip.get());
  if (it != chunks_.end()) return it->second.get();
  auto c = std::make_unique<Chunk>();
  c->holder = clip;
  const auto& samples = clip->samples();
  SDL_AudioCVT cvt;
  if (samples.empty() ||
      SDL_BuildAudioCVT(&cvt, AUDIO_S16SYS, 1, clip->sampleRate(), libs_->audioFormat(),
                        static_cast<Uint8>(libs_->audioChannels()), libs_->audioRate()) < 0) {
    // An entry with a null chunk is stored too, so an empty or unconvertible clip is not tried
    // again.
    return chunks_.emplace(clip.get(), std::move(c)).first->second.get();
  }
  const size_t bytes = samples.size() * sizeof(int16_t);
  // SDL converts in place, so the buffer needs len_mult times the source size. A 22050 Hz mono
  // clip grows about fourfold on a 44100 Hz 16-bit stereo device.
  c->data.resize(bytes * static_cast<size_t>(std::max(cvt.len_mult, 1)));
  std::memcpy(c->data.data(), samples.data(), bytes);
  cvt.buf = c->data.data();
  cvt.len = static_cast<int>(bytes);
  if (cvt.needed && SDL_ConvertAudio(&cvt) != 0) {
    spdlog::warn("sound {}: {}", clip->name(), SDL_GetError());
    c->data.clear();
  } else if (cvt.needed) {
    c->data.resize(static_cast<size_t>(cvt.len_cvt));
  }
  if (!c->data.empty())
    c->chunk = Mix_QuickLoad_RAW(c->data.data(), static_cast<Uint32>(c->data.size()));
  return chunks_.emplace(clip.get(), std::move(c)).first->second.get();
}

int SdlAudio::start(const SoundRef& clip, float volume, Mix_Chunk** chunk) {
  if (!clip || !libs_->audioOpen()) return -1;
  Chunk* c = chunkFor(clip);
  if (!c->chunk) return -1;
  // Volume first, on the channel about to be used, so no sample plays at the last clip's level.
  int channel = Mix_GroupAvailable(-1);
  // With no free channel, the one playing longest is taken over and its sound is cut off.
  if (channel < 0) channel = Mix_GroupOldest(-1);
  if (channel < 0) return -1;
  Mix_Volume(channel, static_cast<int>(std::clamp(volume, 0.f, 1.f) * MIX_MAX_VOLUME + 0.5f));
  if (chunk) *chunk = c->chunk;
  return Mix_PlayChannel(channel, c->chunk, 0);
}

void SdlAudio::play(const SoundRef& clip, float volume) { start(clip, volume, nullptr); }

// Only the sound this handle started: a channel that has moved on to another clip keeps playing.
SoundHandle SdlAudio::playStoppable(const SoundRef& clip, float volume) {
  Mix_Chunk* chunk = nullptr;
  const int channel = start(clip, volume, &chunk);
  if (channel < 0) return SoundHandle([] {});
  std::weak_ptr<SdlLibraries> libs = libs_;
  return SoundHandle([libs, channel, chunk] {
    auto held = libs.lock();
    if (held && held->audioOpen() && Mix_Playing(channel) && Mix_GetChunk(channel) == chunk)
      Mix_HaltChannel(channel);
  });
}

}  // namespace zx::sdl
