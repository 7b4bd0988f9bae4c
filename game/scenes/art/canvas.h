#pragma once
// A small drawing toolkit for painting pictures in code: anti-aliased shapes described by
// signed distances (circles, rounded rectangles, rings, arcs, capsules, polygons), filled with
// flat colours or gradients and blended over what is there. Pixel coordinates, y down.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

namespace zx::art {

inline constexpr float kPi = 3.14159265f;

struct Rgba {
  float r = 0, g = 0, b = 0, a = 1;
};
constexpr Rgba hex(uint32_t rgb, float a = 1) {
  return {((rgb >> 16) & 0xff) / 255.f, ((rgb >> 8) & 0xff) / 255.f, (rgb & 0xff) / 255.f, a};
}
Rgba mix(Rgba a, Rgba b, float t);
Rgba darker(Rgba c, float k);   // rgb times (1 - k)
Rgba lighter(Rgba c, float k);  // k of the way to white
Rgba withAlpha(Rgba c, float a);

struct P {
  float x = 0, y = 0;
};

// What a shape is filled with.
struct Paint {
  enum class Kind { Solid, Linear, Radial } kind = Kind::Solid;
  Rgba c0, c1;
  P p0, p1;          // linear: from p0 (c0) to p1 (c1)
  float radius = 1;  // radial: centre p0 (c0) to radius (c1)
  Rgba at(float x, float y) const;
  static Paint solid(Rgba c) { return {Kind::Solid, c, c, {}, {}, 1}; }
  static Paint linear(P from, Rgba c0, P to, Rgba c1) {
    return {Kind::Linear, c0, c1, from, to, 1};
  }
  static Paint vertical(float y0, Rgba top, float y1, Rgba bottom) {
    return linear({0, y0}, top, {0, y1}, bottom);
  }
  static Paint radial(P centre, float r, Rgba inner, Rgba outer) {
    return {Kind::Radial, inner, outer, centre, {}, r};
  }
};

class Canvas {
 public:
  // Paints into `px` (0xRRGGBBAA, width * height entries).
  Canvas(int width, int height, std::vector<uint32_t>& px) : w_(width), h_(height), px_(px) {}
  int width() const { return w_; }
  int height() const { return h_; }

  // The core: every pixel of the box whose centre has distance d < 0 from the shape is covered,
  // with a soft edge `feather` pixels wide (large values make shadows and glows).
  template <class Sdf>
  void fill(float x0, float y0, float x1, float y1, Sdf&& sdf, const Paint& paint,
            float feather = 1);

  void clear(const Paint& paint);
  void circle(P c, float r, const Paint& paint, float feather = 1);
  void ellipse(P c, float rx, float ry, const Paint& paint, float feather = 1);
  void ring(P c, float r, float thickness, const Paint& paint, float feather = 1);
  // Ring segment from angle a0 to a1 (degrees, 0 = right, 90 = down), round ends.
  void arc(P c, float r, float thickness, float a0, float a1, const Paint& paint,
           float feather = 1);
  void roundRect(float x0, float y0, float x1, float y1, float radius, const Paint& paint,
                 float feather = 1);
  void roundRectRing(float x0, float y0, float x1, float y1, float radius, float thickness,
                     const Paint& paint, float feather = 1);
  void capsule(P a, P b, float r, const Paint& paint, float feather = 1);
  void polygon(const std::vector<P>& points, const Paint& paint, float feather = 1);
  // A star with `points` tips between radii outer and inner, first tip straight up.
  void star(P c, float outer, float inner, int points, const Paint& paint, float feather = 1);

  // Later shapes only show inside this circle (or everywhere again with clearClip()).
  void clipCircle(P c, float r) {
    clip_ = [c, r](float x, float y) { return dist(x, y, c) - r; };
  }
  void clearClip() { clip_ = nullptr; }

  void blend(int x, int y, Rgba c);

  static float dist(float x, float y, P c);

 private:
  int w_, h_;
  std::vector<uint32_t>& px_;
  std::function<float(float, float)> clip_;
};

// Signed distances, for shapes the canvas does not name.
float sdRoundBox(float x, float y, float cx, float cy, float hw, float hh, float r);
float sdSegment(float x, float y, P a, P b);
float sdPolygon(float x, float y, const std::vector<P>& v);

template <class Sdf>
void Canvas::fill(float x0, float y0, float x1, float y1, Sdf&& sdf, const Paint& paint,
                  float feather) {
  const float pad = feather + 1;
  const int ix0 = std::max(0, static_cast<int>(x0 - pad)),
            iy0 = std::max(0, static_cast<int>(y0 - pad));
  const int ix1 = std::min(w_ - 1, static_cast<int>(x1 + pad)),
            iy1 = std::min(h_ - 1, static_cast<int>(y1 + pad));
  const float inv = 1.f / std::max(feather, 0.5f);
  for (int y = iy0; y <= iy1; ++y)
    for (int x = ix0; x <= ix1; ++x) {
      const float fx = x + 0.5f, fy = y + 0.5f;
      float cover = 0.5f - sdf(fx, fy) * inv;
      if (cover <= 0) continue;
      if (cover > 1) cover = 1;
      if (clip_) {
        float k = 0.5f - clip_(fx, fy);
        if (k <= 0) continue;
        cover *= k > 1 ? 1 : k;
      }
      Rgba c = paint.at(fx, fy);
      c.a *= cover;
      blend(x, y, c);
    }
}

}  // namespace zx::art
