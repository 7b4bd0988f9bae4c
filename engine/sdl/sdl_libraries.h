#pragma once
// The SDL libraries in use, initialised once per process and shut down when the last user goes.

#include <memory>
#include <string>

namespace zx::sdl {

class SdlLibraries {
 public:
  // SDL with the font and image libraries; the audio device on request. Throws
  // std::runtime_error with SDL's reason when they cannot start.
  static std::shared_ptr<SdlLibraries> acquire(bool withAudioDevice = false);
  ~SdlLibraries();
  bool audioOpen() const { return audioOpen_; }
  int audioRate() const { return audioRate_; }
  int audioChannels() const { return audioChannels_; }
  uint16_t audioFormat() const { return audioFormat_; }
  // Opens the mixer device if it is not open yet; false (with a log line) when there is none.
  bool openAudio();

 private:
  SdlLibraries();
  bool audioOpen_ = false;
  int audioRate_ = 0, audioChannels_ = 0;
  uint16_t audioFormat_ = 0;
};

}  // namespace zx::sdl
