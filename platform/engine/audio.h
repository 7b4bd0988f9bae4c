#pragma once
// Sound: clips synthesised in code and the device's audio output.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace zx {

// A sound: mono 16-bit samples, synthesised lazily like pictures.
class SoundClip {
 public:
  using Synth = std::function<void(int sampleRate, std::vector<int16_t>& samples)>;
  // The art library, once per sound it synthesises.
  SoundClip(std::string name, float seconds, Synth synth, int sampleRate = 44100)
      : name_(std::move(name)),
        seconds_(seconds),
        sampleRate_(sampleRate),
        synth_(std::move(synth)) {}
  // Audio backends, for their log and recordings.
  const std::string& name() const { return name_; }
  // No caller yet: seconds the clip lasts.
  float length() const { return seconds_; }
  // The SDL audio backend, converting the clip to the output format.
  int sampleRate() const { return sampleRate_; }
  // The audio backend the first time the clip plays; synthesises on the first call.
  const std::vector<int16_t>& samples() const {
    if (synth_) {
      auto synth = std::move(synth_);
      synth_ = nullptr;
      samples_.assign(static_cast<size_t>(seconds_ * sampleRate_), 0);
      synth(sampleRate_, samples_);
    }
    return samples_;
  }

 private:
  std::string name_;
  float seconds_;
  int sampleRate_;
  mutable Synth synth_;
  mutable std::vector<int16_t> samples_;
};
using SoundRef = std::shared_ptr<const SoundClip>;

// A playing sound that may have to end early. stop() is safe at any time, also after the sound
// ended by itself or when the handle is empty.
class SoundHandle {
 public:
  SoundHandle() = default;
  // Audio backends: `stop` ends this one sound.
  explicit SoundHandle(std::function<void()> stop)
      : stop_(std::make_shared<std::function<void()>>(std::move(stop))) {}
  // The turn timer's warning when the turn ends or the ring is hidden.
  void stop() {
    if (!stop_ || !*stop_) return;
    auto fn = std::move(*stop_);
    *stop_ = nullptr;
    fn();
  }
  // Tests: a sound is there that stop() has not yet ended.
  bool active() const { return stop_ && *stop_; }

 private:
  std::shared_ptr<std::function<void()>> stop_;
};

class Audio {
 public:
  virtual ~Audio() = default;
  // Match controllers on dice rolls, pawn steps, captures, timers and the finish.
  virtual void play(const SoundRef& clip, float volume = 1) = 0;
  // The turn timer's warning: plays like play() and returns a handle that can end it early.
  // Backends that cannot stop one sound return a handle whose stop() does nothing.
  virtual SoundHandle playStoppable(const SoundRef& clip, float volume = 1) {
    play(clip, volume);
    return SoundHandle([] {});
  }
  // No game caller yet (a sound setting would), tests: the volume every clip is scaled by.
  virtual void setMasterVolume(float volume) = 0;
  virtual float masterVolume() const = 0;
};

}  // namespace zx
