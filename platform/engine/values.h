#pragma once
// Plain values every part of the engine interface uses: points and sizes in reference pixels,
// and colours.

#include <cstdint>

namespace zx {

struct Vec2 {
  float x = 0, y = 0;
  constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
  constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
  constexpr Vec2 operator*(float k) const { return {x * k, y * k}; }
  constexpr bool operator==(const Vec2&) const = default;
  // distance(); tests.
  float length() const;
};
// Tween paths (their length at a given speed) and the tap router (how far a press wandered).
float distance(Vec2 a, Vec2 b);

struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  constexpr bool operator==(const Color&) const = default;
  // Screen builders and the art, writing colours as 0xRRGGBB.
  static constexpr Color rgb(uint32_t hex, float alpha = 1) {
    return {((hex >> 16) & 0xff) / 255.f, ((hex >> 8) & 0xff) / 255.f, (hex & 0xff) / 255.f, alpha};
  }
};

}  // namespace zx
