/*
 * Turns picture pixels into ARGB buffers ready to copy. toArgb() only reorders the channels, while
 * prepare() resamples, tints and turns. Resampling works on premultiplied floats, which load()
 * makes and storeArgb() turns back into straight colour. Both entry points finish by recording
 * whether the buffer is opaque and where its longest opaque band of rows lies.
 */
#include "engine/sdl/pixel_ops.h"

#include <algorithm>
#include <cmath>

namespace zx::sdl {

namespace {

// Colour already multiplied by alpha, each value from 0 to 1. Sums of these weigh each pixel by
// its alpha, so the hidden colour of a transparent pixel adds nothing.
struct Premul {
  float r = 0, g = 0, b = 0, a = 0;
};

Premul load(uint32_t rgba) {
  const float a = (rgba & 0xffu) / 255.f;
  return {((rgba >> 24) & 0xffu) / 255.f * a, ((rgba >> 16) & 0xffu) / 255.f * a,
          ((rgba >> 8) & 0xffu) / 255.f * a, a};
}

// Divides by the alpha before tinting to get the straight colour back, so the tint's alpha affects
// only the result's alpha. The early return also prevents a division by zero.
uint32_t storeArgb(Premul p, Color tint) {
  const float a = std::clamp(p.a * tint.a, 0.f, 1.f);
  if (p.a <= 1e-6f || a <= 0) return 0;
  auto channel = [&](float v, float t) {
    return static_cast<uint32_t>(std::clamp(v / p.a * t, 0.f, 1.f) * 255.f + 0.5f);
  };
  return (static_cast<uint32_t>(a * 255.f + 0.5f) << 24) | (channel(p.r, tint.r) << 16) |
         (channel(p.g, tint.g) << 8) | channel(p.b, tint.b);
}

// Box filter over the source area one destination pixel covers (with at least one sample).
std::vector<Premul> resample(const std::vector<uint32_t>& src, int sw, int sh, int w, int h) {
  std::vector<Premul> out(static_cast<size_t>(w) * h);
  const float fx = static_cast<float>(sw) / w, fy = static_cast<float>(sh) / h;
  // Taken only if neither side shrinks; a picture that grows one way and shrinks the other uses
  // the box filter below.
  if (fx <= 1 && fy <= 1) {  // growing: bilinear
    for (int y = 0; y < h; ++y) {
      // The halves line up pixel centres. Growing 2 rows to 4, row 1 samples at 1.5 * 0.5 - 0.5 =
      // 0.25, three quarters row 0 and one quarter row 1; row 0 would land at -0.25 and is
      // clamped.
      const float sy = std::clamp((y + 0.5f) * fy - 0.5f, 0.f, sh - 1.f);
      const int y0 = static_cast<int>(sy), y1 = std::min(y0 + 1, sh - 1);
      const float ty = sy - y0;
      for (int x = 0; x < w; ++x) {
        const float sx = std::clamp((x + 0.5f) * fx - 0.5f, 0.f, sw - 1.f);
        const int x0 = static_cast<int>(sx), x1 = std::min(x0 + 1, sw - 1);
        const float tx = sx - x0;
        const Premul p00 = load(src[static_cast<size_t>(y0) * sw + x0]),
                     p10 = load(src[static_cast<size_t>(y0) * sw + x1]);
        const Premul p01 = load(src[static_cast<size_t>(y1) * sw + x0]),
                     p11 = load(src[static_cast<size_t>(y1) * sw + x1]);
        auto lerp2 = [&](float a, float b, float c, float d) {
          return (a * (1 - tx) + b * tx) * (1 - ty) + (c * (1 - tx) + d * tx) * ty;
        };
        out[static_cast<size_t>(y) * w + x] = {
            lerp2(p00.r, p10.r, p01.r, p11.r), lerp2(p00.g, p10.g, p01.g, p11.g),
            lerp2(p00.b, p10.b, p01.b, p11.b), lerp2(p00.a, p10.a, p01.a, p11.a)};
      }
    }
    return out;
  }
  for (int y = 0; y < h; ++y) {
    // Partly covered rows count in full. Shrinking 5 rows to 2 gives a step of 2.5, so the outputs
    // average rows 0 to 2 and 2 to 4, with row 2 in both.
    const int ya = static_cast<int>(y * fy),
              yb = std::max(ya + 1, std::min(sh, static_cast<int>(std::ceil((y + 1) * fy))));
    for (int x = 0; x < w; ++x) {
      const int xa = static_cast<int>(x * fx),
                xb = std::max(xa + 1, std::min(sw, static_cast<int>(std::ceil((x + 1) * fx))));
      Premul sum;
      for (int yy = ya; yy < yb; ++yy)
        for (int xx = xa; xx < xb; ++xx) {
          const Premul p = load(src[static_cast<size_t>(yy) * sw + xx]);
          sum.r += p.r, sum.g += p.g, sum.b += p.b, sum.a += p.a;
        }
      const float n = static_cast<float>((yb - ya) * (xb - xa));
      out[static_cast<size_t>(y) * w + x] = {sum.r / n, sum.g / n, sum.b / n, sum.a / n};
    }
  }
  return out;
}

}  // namespace

void PixelBuffer::findOpaqueBand() {
  bandTop = bandBottom = 0;
  int runStart = -1;
  // Runs one step past the last row, where full is false, to close a band that reaches the bottom.
  // With rows 2 to 7 opaque out of 10, the run closes at y = 8 and the band is [2, 8). Of equal
  // runs the first is kept.
  for (int y = 0; y <= height; ++y) {
    bool full = y < height;
    for (int x = 0; full && x < width; ++x)
      full = (argb[static_cast<size_t>(y) * width + x] >> 24) == 0xffu;
    if (full && runStart < 0) runStart = y;
    if (!full && runStart >= 0) {
      if (y - runStart > bandBottom - bandTop) bandTop = runStart, bandBottom = y;
      runStart = -1;
    }
  }
}

PixelBuffer toArgb(const Picture& picture) {
  PixelBuffer out;
  out.width = std::max(picture.width(), 1);
  out.height = std::max(picture.height(), 1);
  const auto& px = picture.pixels();
  out.argb.assign(static_cast<size_t>(out.width) * out.height, 0);
  for (size_t i = 0; i < out.argb.size() && i < px.size(); ++i) {
    const uint32_t p = px[i];
    // Moves alpha from the lowest byte to the highest: 0x11223344 becomes 0x44112233.
    out.argb[i] = (p >> 8) | (p << 24);
    if ((p & 0xffu) != 0xffu) out.opaque = false;
  }
  // Missing pixels were left at 0, which is transparent.
  if (px.size() < out.argb.size()) out.opaque = false;
  out.findOpaqueBand();
  return out;
}

PixelBuffer prepare(const Picture& picture, int w, int h, Color tint, int quarterTurns) {
  // A size of at least 1 keeps resample() from dividing by zero.
  w = std::max(w, 1);
  h = std::max(h, 1);
  const int sw = std::max(picture.width(), 1), sh = std::max(picture.height(), 1);
  std::vector<uint32_t> src = picture.pixels();
  src.resize(static_cast<size_t>(sw) * sh, 0);
  const std::vector<Premul> scaled = resample(src, sw, sh, w, h);
  // Brings any count into 0 to 3, negative ones too: -1 becomes 3.
  const int turns = ((quarterTurns % 4) + 4) % 4;
  PixelBuffer out;
  out.width = (turns % 2) ? h : w;
  out.height = (turns % 2) ? w : h;
  out.argb.assign(static_cast<size_t>(w) * h, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Counter-clockwise on screen (y down): (x, y) goes to (y, w-1-x) for one turn.
      int dx = x, dy = y;
      // For a 3 x 2 picture turned once, the output is 2 x 3: the top right pixel (2, 0) goes to
      // (0, 0) and the top left one to (0, 2).
      switch (turns) {
        case 1:
          dx = y, dy = w - 1 - x;
          break;
        case 2:
          dx = w - 1 - x, dy = h - 1 - y;
          break;
        case 3:
          dx = h - 1 - y, dy = x;
          break;
        default:
          break;
      }
      const uint32_t p = storeArgb(scaled[static_cast<size_t>(y) * w + x], tint);
      // Tested after tinting, since a translucent tint makes even a solid picture need blending.
      if ((p >> 24) != 0xffu) out.opaque = false;
      out.argb[static_cast<size_t>(dy) * out.width + dx] = p;
    }
  out.findOpaqueBand();
  return out;
}

}  // namespace zx::sdl
