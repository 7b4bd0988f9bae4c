#pragma once
// A picture: pixels in RGBA8888 (one uint32_t per pixel, 0xRRGGBBAA). Pictures made in code
// are painted lazily, on the first pixels() call, so a headless device never pays for art.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace zx {

class Picture {
 public:
  using Painter = std::function<void(int width, int height, std::vector<uint32_t>& rgba)>;
  // The art library, once per picture it paints in code.
  Picture(std::string name, int width, int height, Painter painter)
      : name_(std::move(name)), width_(width), height_(height), painter_(std::move(painter)) {}
  // Decoded image files (downloads, screenshots read back) and tests: pixels at hand.
  Picture(std::string name, int width, int height, std::vector<uint32_t> rgba)
      : name_(std::move(name)), width_(width), height_(height), pixels_(std::move(rgba)) {}
  // Logs and failure messages.
  const std::string& name() const { return name_; }
  // The draw list (aspect, hit test) and the renderer, every frame the picture is shown.
  int width() const { return width_; }
  int height() const { return height_; }
  // The renderer when it first uploads the picture, and the hit test on a tap; paints on the
  // first call.
  const std::vector<uint32_t>& pixels() const {
    if (painter_) {
      pixels_.assign(static_cast<size_t>(width_) * height_, 0u);
      auto painter = std::move(painter_);
      painter_ = nullptr;
      painter(width_, height_, pixels_);
    }
    return pixels_;
  }

 private:
  std::string name_;
  int width_, height_;
  mutable Painter painter_;
  mutable std::vector<uint32_t> pixels_;
};
using PictureRef = std::shared_ptr<const Picture>;

}  // namespace zx
