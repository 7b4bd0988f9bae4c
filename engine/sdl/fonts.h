#pragma once
// DejaVu Sans (regular and bold) from the system's fonts, opened once per pixel size.

#include <map>
#include <memory>
#include <string>

struct _TTF_Font;

namespace zx::sdl {

class FontLibrary {
 public:
  // Finds the font files; throws std::runtime_error naming the package to install if they are
  // missing. ZANDORIX_FONT_DIR, when set, is searched first.
  FontLibrary();
  ~FontLibrary();
  FontLibrary(const FontLibrary&) = delete;
  FontLibrary& operator=(const FontLibrary&) = delete;

  // Null only when the file cannot be read at that size (logged once).
  _TTF_Font* font(int pixelSize, bool bold);
  const std::string& regularPath() const { return regular_; }

  // Where the regular face was found, or empty.
  static std::string locate(const char* fileName);

 private:
  struct Closer {
    void operator()(_TTF_Font* f) const;
  };
  std::string regular_, bold_;
  std::map<int, std::unique_ptr<_TTF_Font, Closer>> fonts_;  // key: size * 2 + bold
};

}  // namespace zx::sdl
