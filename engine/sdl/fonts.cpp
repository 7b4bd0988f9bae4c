/*
 * Finds the DejaVu font files at construction and opens them on demand through SDL_ttf, keeping
 * each opened font for the library's lifetime. Callers get borrowed pointers, which die with the
 * library. SDL_ttf must be initialised before a font is asked for and shut down only after the
 * library is gone.
 */
#include "engine/sdl/fonts.h"

#include <SDL_ttf.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace zx::sdl {

namespace {
const char* const kFontDirs[] = {"/usr/share/fonts/truetype/dejavu", "/usr/share/fonts/dejavu",
                                 "/usr/share/fonts/TTF", "/usr/local/share/fonts",
                                 "/usr/share/fonts/truetype"};
}

void FontLibrary::Closer::operator()(_TTF_Font* f) const {
  if (f) TTF_CloseFont(f);
}

std::string FontLibrary::locate(const char* fileName) {
  // The error_code overload makes an unreadable folder count as not found instead of throwing.
  std::error_code ec;
  if (const char* dir = std::getenv("ZANDORIX_FONT_DIR")) {
    auto p = std::filesystem::path(dir) / fileName;
    if (std::filesystem::is_regular_file(p, ec)) return p.string();
  }
  for (const char* dir : kFontDirs) {
    auto p = std::filesystem::path(dir) / fileName;
    if (std::filesystem::is_regular_file(p, ec)) return p.string();
  }
  return {};
}

FontLibrary::FontLibrary() {
  regular_ = locate("DejaVuSans.ttf");
  if (regular_.empty())
    throw std::runtime_error(
        "font DejaVuSans.ttf not found in /usr/share/fonts/truetype/dejavu (install the Debian "
        "package "
        "fonts-dejavu-core, or point ZANDORIX_FONT_DIR at a folder holding it)");
  bold_ = locate("DejaVuSans-Bold.ttf");
  // Bold is optional: without its file, bold text uses the regular face.
  if (bold_.empty()) bold_ = regular_;
}

FontLibrary::~FontLibrary() = default;

_TTF_Font* FontLibrary::font(int pixelSize, bool bold) {
  pixelSize = std::clamp(pixelSize, 4, 400);
  // Packs size and weight into one number: 16 px regular is 32, 16 px bold is 33. Clamping comes
  // first, so sizes 1 and 4 share an entry.
  const int key = pixelSize * 2 + (bold ? 1 : 0);
  auto it = fonts_.find(key);
  if (it != fonts_.end()) return it->second.get();
  TTF_Font* f = TTF_OpenFont((bold ? bold_ : regular_).c_str(), pixelSize);
  if (!f)
    spdlog::error("font {} at {} px: {}", bold ? bold_ : regular_, pixelSize, TTF_GetError());
  else
    TTF_SetFontHinting(f, TTF_HINTING_LIGHT);
  // A failed open is stored as null too, so later calls neither retry nor log again.
  return fonts_.emplace(key, std::unique_ptr<_TTF_Font, Closer>(f)).first->second.get();
}

}  // namespace zx::sdl
