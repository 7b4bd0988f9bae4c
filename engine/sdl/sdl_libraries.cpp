/*
 * Starts SDL, SDL_ttf and SDL_image together and shuts them down when the last shared_ptr goes.
 * The file keeps just a weak_ptr, so acquire() hands out the living instance or builds a new one.
 * Audio is a separate step that can be added later to an instance already running.
 */
#include "engine/sdl/sdl_libraries.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_mixer.h>
#include <SDL_ttf.h>
#include <spdlog/spdlog.h>

#include <mutex>
#include <stdexcept>

namespace zx::sdl {

namespace {
std::mutex mutex;
std::weak_ptr<SdlLibraries> shared;
}  // namespace

std::shared_ptr<SdlLibraries> SdlLibraries::acquire(bool withAudioDevice) {
  std::lock_guard lock(mutex);
  auto libs = shared.lock();
  if (!libs) {
    libs = std::shared_ptr<SdlLibraries>(new SdlLibraries());
    shared = libs;
  }
  // A failed open is not an error here; callers find out through audioOpen().
  if (withAudioDevice) libs->openAudio();
  return libs;
}

SdlLibraries::SdlLibraries() {
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");  // touches are handled as touches
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");  // and never counted twice as a click
  // Video starts with a window (WindowApp); off-screen drawing needs none, so headless runs
  // work without a display.
  if (SDL_Init(0) != 0)
    throw std::runtime_error(std::string("SDL could not start: ") + SDL_GetError());
  if (TTF_Init() != 0) {
    // The destructor does not run when a constructor throws, so SDL is shut down by hand.
    SDL_Quit();
    throw std::runtime_error(std::string("SDL_ttf could not start: ") + TTF_GetError());
  }
  if ((IMG_Init(IMG_INIT_PNG) & IMG_INIT_PNG) == 0)
    spdlog::warn("SDL_image PNG support missing: {}", IMG_GetError());
}

bool SdlLibraries::openAudio() {
  if (audioOpen_) return true;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    spdlog::warn("no audio: {}", SDL_GetError());
    return false;
  }
  if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
    spdlog::warn("no audio device: {}", Mix_GetError());
    // Undoes the subsystem start, so a later openAudio() can begin afresh.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  Mix_AllocateChannels(16);
  // The device may differ from the request, so the real rate, format and channels are read back
  // for converting clips.
  Mix_QuerySpec(&audioRate_, &audioFormat_, &audioChannels_);
  audioOpen_ = true;
  return true;
}

SdlLibraries::~SdlLibraries() {
  if (audioOpen_) {
    Mix_HaltChannel(-1);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  IMG_Quit();
  TTF_Quit();
  SDL_Quit();
}

}  // namespace zx::sdl
