#include "engine/sdl/clipboard_share.h"

#include <SDL.h>
#include <spdlog/spdlog.h>

namespace zx::sdl {

// A desktop has no chooser: the title goes unused.
ShareResult ClipboardShare::shareText(const std::string& text,
                                      const std::string& /*chooserTitle*/) {
  if (SDL_SetClipboardText(text.c_str()) != 0) {
    spdlog::warn("share: the clipboard refused the text: {}", SDL_GetError());
    return {false, NotCopied};
  }
  return {true, Copied};
}

}  // namespace zx::sdl
