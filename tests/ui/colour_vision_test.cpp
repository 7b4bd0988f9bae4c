// The four colours in a simulated deuteranopia palette (the most common colour-vision
// deficiency): the rendered boards are passed through the standard simulation matrix of
// Machado, Oliveira and Fernandes (2009), and the pawns of every two colours must still be told
// apart, by their colour or by the letter each carries. The simulated frames stay in
// build/ui-artifacts/ for a look.
#include <SDL.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "game/scenes/art/marks.h"
#include "tests/ui/ui_fixture.h"

namespace zx::uitest {
namespace {

// Full severity, applied to linear RGB.
constexpr float kDeuteranopia[3][3] = {{0.367322f, 0.860646f, -0.227968f},
                                       {0.280085f, 0.672501f, 0.047413f},
                                       {-0.011820f, 0.042940f, 0.968881f}};

float toLinear(float c) {
  return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}
float toGamma(float c) {
  c = std::clamp(c, 0.f, 1.f);
  return c <= 0.0031308f ? 12.92f * c : 1.055f * std::pow(c, 1 / 2.4f) - 0.055f;
}

struct Lab {
  float L, a, b;
};
float deltaE(Lab x, Lab y) { return std::hypot(x.L - y.L, x.a - y.a, x.b - y.b); }

// 0xRRGGBB as a deuteranope sees it: the simulated colour, and its CIE L*a*b* (D65).
std::array<float, 3> simulatedLinear(uint32_t rgb) {
  const std::array<float, 3> lin{toLinear(((rgb >> 16) & 0xff) / 255.f),
                                 toLinear(((rgb >> 8) & 0xff) / 255.f),
                                 toLinear((rgb & 0xff) / 255.f)};
  std::array<float, 3> out{};
  for (int i = 0; i < 3; ++i)
    out[i] = std::clamp(
        kDeuteranopia[i][0] * lin[0] + kDeuteranopia[i][1] * lin[1] + kDeuteranopia[i][2] * lin[2],
        0.f, 1.f);
  return out;
}
Lab labOf(const std::array<float, 3>& lin) {
  const float X = (0.4124f * lin[0] + 0.3576f * lin[1] + 0.1805f * lin[2]) / 0.95047f;
  const float Y = 0.2126f * lin[0] + 0.7152f * lin[1] + 0.0722f * lin[2];
  const float Z = (0.0193f * lin[0] + 0.1192f * lin[1] + 0.9505f * lin[2]) / 1.08883f;
  auto f = [](float t) { return t > 0.008856f ? std::cbrt(t) : 7.787f * t + 16.f / 116; };
  return {116 * f(Y) - 16, 500 * (f(X) - f(Y)), 200 * (f(Y) - f(Z))};
}

// The simulated picture of a square patch of the last frame around a point.
struct Patch {
  std::vector<Lab> pixels;
};
Patch patchAt(const sdl::OffscreenRenderer& off, Vec2 ref, int half) {
  const Vec2 c = off.mapping().toPixels(ref);
  Patch p;
  for (int y = -half; y <= half; ++y)
    for (int x = -half; x <= half; ++x)
      p.pixels.push_back(labOf(
          simulatedLinear(off.pixelAt(static_cast<int>(c.x) + x, static_cast<int>(c.y) + y))));
  return p;
}
// How far apart two patches look, pixel by pixel: the mean colour difference.
float apart(const Patch& a, const Patch& b) {
  float sum = 0;
  for (size_t i = 0; i < a.pixels.size(); ++i) sum += deltaE(a.pixels[i], b.pixels[i]);
  return sum / static_cast<float>(a.pixels.size());
}

// Rewrites the last frame as the simulation shows it and keeps it as a PNG.
void saveSimulated(sdl::OffscreenRenderer& off, const std::string& name) {
  SDL_Surface* s = off.surface();
  for (int y = 0; y < s->h; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) +
                                            static_cast<size_t>(y) * s->pitch);
    for (int x = 0; x < s->w; ++x) {
      const auto lin = simulatedLinear(row[x] & 0xffffffu);
      auto byte = [](float c) { return static_cast<uint32_t>(std::lround(toGamma(c) * 255)); };
      row[x] = (byte(lin[0]) << 16) | (byte(lin[1]) << 8) | byte(lin[2]);
    }
  }
  ASSERT_TRUE(off.savePng("ui-artifacts/" + name + ".png"));
}

// A difference of 20 and more reads as clearly different colours side by side (about 2 is
// just noticeable on a patch); a seat's letter is told apart when at least a third of the ink of
// two letters is not shared.
constexpr float kClearlyApart = 20;
constexpr float kLettersApart = 1.f / 3;

// The dark ink inside a letter's disc, as a mask over the disc's pixels.
std::vector<bool> inkOf(const sdl::OffscreenRenderer& off, Vec2 centre, float radius) {
  const Vec2 c = off.mapping().toPixels(centre);
  const int r = static_cast<int>(radius * off.mapping().scale() * 0.8f);  // inside the ring
  std::vector<bool> ink;
  for (int y = -r; y <= r; ++y)
    for (int x = -r; x <= r; ++x) {
      if (x * x + y * y > r * r) continue;
      const uint32_t px = off.pixelAt(static_cast<int>(c.x) + x, static_cast<int>(c.y) + y);
      ink.push_back(labOf(simulatedLinear(px)).L < 50);
    }
  return ink;
}
float lettersApart(const std::vector<bool>& a, const std::vector<bool>& b) {
  int either = 0, one = 0;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
    either += a[i] || b[i];
    one += a[i] != b[i];
  }
  return either ? static_cast<float>(one) / static_cast<float>(either) : 0.f;
}

struct Look {
  Patch body;
  std::vector<bool> letter;
};

void expectFourApart(const std::array<Look, 4>& looks, const std::array<const char*, 4>& names) {
  for (int i = 0; i < 4; ++i)
    for (int j = i + 1; j < 4; ++j) {
      const float colour = apart(looks[i].body, looks[j].body);
      const float letter = lettersApart(looks[i].letter, looks[j].letter);
      EXPECT_TRUE(colour >= kClearlyApart || letter >= kLettersApart)
          << names[i] << " and " << names[j] << ": colours " << colour << " apart, letters "
          << letter;
    }
}

TEST(Deuteranopia, PassAndPlayPawnsOfEveryTwoColoursStayApart) {
  UiDevice ui;
  ui.open("Offline_Menu");
  ASSERT_TRUE(ui.tap(*ui.find("FourPlayerButton")));
  ui.frames(3);
  ui.offscreen().render(ui.device().scene());
  const std::array<const char*, 4> colours{"Red", "Green", "Blue", "Yellow"};
  std::array<Look, 4> looks;
  for (int c = 0; c < 4; ++c) {
    const SceneObject* pawn = ui.find(std::string(colours[c]) + "PlayerI");
    const float size = pawn->size().x * pawn->worldScale().x;  // reference units
    const float k = size / art::kPawnPictureSize;
    const Vec2 mark =
        pawn->worldPosition() + Vec2{(art::kPawnMarkX - art::kPawnPictureSize / 2) * k,
                                     (art::kPawnPictureSize / 2 - art::kPawnMarkY) * k};
    looks[c] = {patchAt(ui.offscreen(), pawn->worldPosition() + Vec2{0, size * 0.25f}, 8),
                inkOf(ui.offscreen(), mark, art::kPawnMarkRadius * k)};
  }
  expectFourApart(looks, colours);
  saveSimulated(ui.offscreen(), "ludo_deuteranopia");
}

TEST(Deuteranopia, MatchPawnsOfEveryTwoSeatsStayApart) {
  UiDevice ui;
  ui.open("GameScene", 3);
  ui.offscreen().render(ui.device().scene());
  const std::array<const char*, 4> seats{"seat 0", "seat 1", "seat 2", "seat 3"};
  std::array<Look, 4> looks;
  for (int s = 0; s < 4; ++s) {
    const SceneObject* pawn = ui.find("Pawn" + std::to_string(s) + "0");
    const SceneObject* mark = pawn->findChild("Mark");
    looks[s] = {patchAt(ui.offscreen(), pawn->worldPosition() + Vec2{0, -18}, 4),
                inkOf(ui.offscreen(), mark->worldPosition(),
                      mark->size().x * mark->worldScale().x * 0.44f)};
  }
  expectFourApart(looks, seats);
  saveSimulated(ui.offscreen(), "match_deuteranopia");
}

}  // namespace
}  // namespace zx::uitest
