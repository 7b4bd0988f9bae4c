/*
 * Measures signed distances, mixes colours and turns shapes into pixels. A shape method passes
 * fill() a bounding box and a lambda that gives the distance from a pixel centre to the outline,
 * negative inside. fill() turns that distance into coverage, asks Paint::at() for the colour there
 * and hands both to blend(), which writes into px_. Since all drawing shares that one buffer, the
 * order of calls is the stacking order, and a clip stays in force for later shapes until it is
 * cleared.
 */
#include "game/scenes/art/canvas.h"

#include <algorithm>
#include <cmath>

namespace zx::art {

namespace {
float clamp01(float v) { return v < 0 ? 0 : v > 1 ? 1 : v; }
}  // namespace

Rgba mix(Rgba a, Rgba b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
          a.a + (b.a - a.a) * t};
}
Rgba darker(Rgba c, float k) { return {c.r * (1 - k), c.g * (1 - k), c.b * (1 - k), c.a}; }
Rgba lighter(Rgba c, float k) {
  return {c.r + (1 - c.r) * k, c.g + (1 - c.g) * k, c.b + (1 - c.b) * k, c.a};
}
Rgba withAlpha(Rgba c, float a) { return {c.r, c.g, c.b, a}; }

Rgba Paint::at(float x, float y) const {
  switch (kind) {
    case Kind::Solid:
      return c0;
    case Kind::Linear: {
      // Projects the point onto the line p0 to p1. With p0 = (0, 0), p1 = (0, 100) and y = 25, t =
      // 25 * 100 / 10000 = 0.25. Clamping keeps the end colours flat beyond both ends, and
      // coinciding points give plain c0 instead of a division by zero.
      const float dx = p1.x - p0.x, dy = p1.y - p0.y, len2 = dx * dx + dy * dy;
      const float t = len2 > 0 ? ((x - p0.x) * dx + (y - p0.y) * dy) / len2 : 0;
      return mix(c0, c1, clamp01(t));
    }
    case Kind::Radial:
      return mix(c0, c1, clamp01(Canvas::dist(x, y, p0) / radius));
  }
  return c0;
}

float Canvas::dist(float x, float y, P c) {
  return std::sqrt((x - c.x) * (x - c.x) + (y - c.y) * (y - c.y));
}

// Source-over blending with straight alpha: colours are weighted by alpha and then divided by the
// resulting alpha, because px_ stores them unmultiplied. White at alpha 0.5 over opaque black
// gives oa = 1 and channels of 0.5, stored as 128. Pixels off the canvas are dropped, so callers
// may pass any coordinates.
void Canvas::blend(int x, int y, Rgba s) {
  if (x < 0 || y < 0 || x >= w_ || y >= h_ || s.a <= 0) return;
  uint32_t& p = px_[static_cast<size_t>(y) * w_ + x];
  const float dr = ((p >> 24) & 0xff) / 255.f, dg = ((p >> 16) & 0xff) / 255.f,
              db = ((p >> 8) & 0xff) / 255.f;
  const float da = (p & 0xff) / 255.f;
  const float sa = clamp01(s.a);
  const float oa = sa + da * (1 - sa);
  if (oa <= 0) return;
  auto ch = [&](float sc, float dc) {
    return static_cast<uint32_t>(clamp01((sc * sa + dc * da * (1 - sa)) / oa) * 255.f + 0.5f);
  };
  p = (ch(s.r, dr) << 24) | (ch(s.g, dg) << 16) | (ch(s.b, db) << 8) |
      static_cast<uint32_t>(oa * 255.f + 0.5f);
}

float sdRoundBox(float x, float y, float cx, float cy, float hw, float hh, float r) {
  // Limits the corner radius to the smaller half side, so an oversized radius gives a pill. With
  // half sides 10 and 5 and r = 5, a point 12 right of the centre has qx = 7 and qy = 0, hence
  // distance 7 - 5 = 2.
  r = std::min({r, hw, hh});
  const float qx = std::fabs(x - cx) - (hw - r), qy = std::fabs(y - cy) - (hh - r);
  const float ox = std::max(qx, 0.f), oy = std::max(qy, 0.f);
  return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.f) - r;
}

float sdSegment(float x, float y, P a, P b) {
  const float px = x - a.x, py = y - a.y, bx = b.x - a.x, by = b.y - a.y;
  const float len2 = bx * bx + by * by;
  // Clamping h to the segment makes points past an end measure to that end, which rounds a
  // capsule's tips. Equal ends act as a single point.
  const float h = len2 > 0 ? clamp01((px * bx + py * by) / len2) : 0;
  const float dx = px - bx * h, dy = py - by * h;
  return std::sqrt(dx * dx + dy * dy);
}

float sdPolygon(float x, float y, const std::vector<P>& v) {
  const size_t n = v.size();
  // A huge positive distance means no coverage, so too few points draw nothing.
  if (n < 3) return 1e9f;
  float d = (x - v[0].x) * (x - v[0].x) + (y - v[0].y) * (y - v[0].y);
  float s = 1;
  // Walks the edges v[j] to v[i], starting with the closing one. d keeps the smallest squared
  // distance, so a single root at the end is enough.
  for (size_t i = 0, j = n - 1; i < n; j = i, ++i) {
    const float ex = v[j].x - v[i].x, ey = v[j].y - v[i].y;
    const float wx = x - v[i].x, wy = y - v[i].y;
    const float h = clamp01((wx * ex + wy * ey) / (ex * ex + ey * ey));
    const float bx = wx - ex * h, by = wy - ey * h;
    d = std::min(d, bx * bx + by * by);
    // Flips the sign for each edge a horizontal ray from the point crosses: an odd count is
    // inside, whichever way the points wind. Pairing >= with < counts a vertex shared by two edges
    // once.
    const bool c1 = y >= v[i].y, c2 = y<v[j].y, c3 = ex * wy> ey * wx;
    if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
  }
  return s * std::sqrt(d);
}

void Canvas::clear(const Paint& paint) {
  // Zeroing first means the paint lands on transparent pixels, so a translucent paint keeps its
  // own alpha instead of mixing with the old picture. The zeroing ignores the clip, but the fill
  // below obeys it.
  for (int y = 0; y < h_; ++y)
    for (int x = 0; x < w_; ++x) px_[static_cast<size_t>(y) * w_ + x] = 0;
  // The constant -10 is deep inside any shape, so pixels at the border get full coverage too.
  fill(
      0, 0, static_cast<float>(w_), static_cast<float>(h_), [](float, float) { return -10.f; },
      paint);
}

void Canvas::circle(P c, float r, const Paint& paint, float feather) {
  fill(
      c.x - r, c.y - r, c.x + r, c.y + r, [&](float x, float y) { return dist(x, y, c) - r; },
      paint, feather);
}

void Canvas::ellipse(P c, float rx, float ry, const Paint& paint, float feather) {
  // An approximate distance: zero on the outline, true along the short axis, too small along the
  // long one. With radii 20 and 10, a point 4 past the long end measures (1.2 - 1) * 10 = 2, so
  // soft edges spread wider there. Both radii must be above zero.
  const float k = std::min(rx, ry);
  fill(
      c.x - rx, c.y - ry, c.x + rx, c.y + ry,
      [&](float x, float y) {
        const float dx = (x - c.x) / rx, dy = (y - c.y) / ry;
        return (std::sqrt(dx * dx + dy * dy) - 1) * k;
      },
      paint, feather);
}

void Canvas::ring(P c, float r, float t, const Paint& paint, float feather) {
  // The band straddles r, so it reaches t / 2 beyond it and the box must too.
  const float o = r + t / 2;
  fill(
      c.x - o, c.y - o, c.x + o, c.y + o,
      [&](float x, float y) { return std::fabs(dist(x, y, c) - r) - t / 2; }, paint, feather);
}

void Canvas::arc(P c, float r, float t, float a0, float a1, const Paint& paint, float feather) {
  const float o = r + t / 2;
  const float r0 = a0 * kPi / 180, r1 = a1 * kPi / 180;
  const P e0{c.x + r * std::cos(r0), c.y + r * std::sin(r0)},
      e1{c.x + r * std::cos(r1), c.y + r * std::sin(r1)};
  fill(
      c.x - o, c.y - o, c.x + o, c.y + o,
      [&](float x, float y) {
        // atan2 gives -180 to 180 degrees, so whole turns are added until the angle reaches a0.
        // For an arc from 200 to 330, straight up comes as -90, becomes 270 and is inside. Turns
        // are only added, so a0 must be at least -180, and a1 must not be below a0.
        float ang = std::atan2(y - c.y, x - c.x);
        while (ang < r0) ang += 2 * kPi;
        if (ang <= r1) return std::fabs(dist(x, y, c) - r) - t / 2;
        // Outside the sweep the nearer end point counts, which adds round caps that reach t / 2
        // past a0 and a1.
        return std::min(dist(x, y, e0), dist(x, y, e1)) - t / 2;
      },
      paint, feather);
}

void Canvas::roundRect(float x0, float y0, float x1, float y1, float radius, const Paint& paint,
                       float feather) {
  const float cx = (x0 + x1) / 2, cy = (y0 + y1) / 2, hw = (x1 - x0) / 2, hh = (y1 - y0) / 2;
  fill(
      x0, y0, x1, y1, [&](float x, float y) { return sdRoundBox(x, y, cx, cy, hw, hh, radius); },
      paint, feather);
}

void Canvas::roundRectRing(float x0, float y0, float x1, float y1, float radius, float t,
                           const Paint& paint, float feather) {
  const float cx = (x0 + x1) / 2, cy = (y0 + y1) / 2, hw = (x1 - x0) / 2, hh = (y1 - y0) / 2;
  // The band is centred on the rectangle's outline, so half of t lies outside it.
  fill(
      x0 - t, y0 - t, x1 + t, y1 + t,
      [&](float x, float y) { return std::fabs(sdRoundBox(x, y, cx, cy, hw, hh, radius)) - t / 2; },
      paint, feather);
}

void Canvas::capsule(P a, P b, float r, const Paint& paint, float feather) {
  fill(
      std::min(a.x, b.x) - r, std::min(a.y, b.y) - r, std::max(a.x, b.x) + r,
      std::max(a.y, b.y) + r, [&](float x, float y) { return sdSegment(x, y, a, b) - r; }, paint,
      feather);
}

void Canvas::polygon(const std::vector<P>& v, const Paint& paint, float feather) {
  // Must come before v[0] is read.
  if (v.size() < 3) return;
  float x0 = v[0].x, y0 = v[0].y, x1 = x0, y1 = y0;
  for (const P& p : v)
    x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
  fill(
      x0, y0, x1, y1, [&](float x, float y) { return sdPolygon(x, y, v); }, paint, feather);
}

void Canvas::star(P c, float outer, float inner, int points, const Paint& paint, float feather) {
  std::vector<P> v;
  // Outer and inner vertices alternate, starting at -90 degrees, which is up with y down. Five
  // points give ten vertices 36 degrees apart. Fewer than two points leave too few vertices, and
  // polygon() draws nothing.
  for (int i = 0; i < points * 2; ++i) {
    const float r = i % 2 ? inner : outer;
    const float a = -kPi / 2 + i * kPi / points;
    v.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
  }
  polygon(v, paint, feather);
}

}  // namespace zx::art
