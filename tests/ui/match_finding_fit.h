#pragma once
// The match-finding screen's layout check: in windows of several sizes every text of the screen
// fits its box at its own size (no shrinking), stays on the canvas and clear of the other texts,
// every picture is catalogued and every button is a finger wide in the smallest window.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/sdl/offscreen.h"
#include "game/scenes/art/catalogue.h"
#include "tests/ui/ui_fixture.h"

namespace zx::uitest::finding {

struct Box {
  float l, b, r, t;
  bool overlaps(const Box& o) const { return l < o.r && o.l < r && b < o.t && o.b < t; }
};
inline Box boxOf(const view::DrawItem& it) {
  const Vec2 a = it.world.apply({-it.size.x / 2, -it.size.y / 2}),
             c = it.world.apply({it.size.x / 2, it.size.y / 2});
  return {std::min(a.x, c.x), std::min(a.y, c.y), std::max(a.x, c.x), std::max(a.y, c.y)};
}

inline std::vector<std::string> words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// Whether the text, set as the renderer sets it in a window of this mapping, needs no shrinking.
inline bool onTheScreen(const SceneObject* object) {
  for (const SceneObject* o = object; o; o = o->parent())
    if (o->name() == "MatchPlayersCanvas") return true;
  return false;
}

inline bool fitsAtItsSize(sdl::TextCache& texts, const view::DrawItem& it, float scale) {
  sdl::TextStyle style;
  style.pixelSize = std::max(4, static_cast<int>(std::lround(it.fontSize * scale)));
  style.bold = it.bold;
  const int boxW = static_cast<int>(std::lround(it.size.x * scale)),
            boxH = static_cast<int>(std::lround(it.size.y * scale));
  for (const std::string& w : words(*it.text))
    if (texts.get(w, style).width > boxW) return false;
  style.wrap = it.wrap;
  style.boxWidth = it.wrap ? boxW : 0;
  const sdl::TextSprite natural = texts.get(*it.text, style);
  return natural.width <= boxW * 1.02f && natural.height <= boxH * 1.15f;
}

inline void expectEverythingFits(UiDevice& ui, const std::string& state) {
  for (auto [w, h] : {std::pair{1080, 1920}, {540, 960}, {720, 1280}, {1920, 1080}}) {
    sdl::OffscreenRenderer window(w, h);
    window.render(ui.device().scene());
    const float scale = window.mapping().scale();
    std::vector<const view::DrawItem*> texts;
    for (const auto& it : window.drawList().items()) {
      if (!onTheScreen(it.object)) continue;
      if (it.picture) {
        EXPECT_TRUE(art::pictureBook().count(it.picture->name())) << it.picture->name();
      }
      const Box b = boxOf(it);
      EXPECT_TRUE(b.l >= -541 && b.r <= 541 && b.b >= -961 && b.t <= 961)
          << state << " " << w << "x" << h << ": " << it.object->name() << " leaves the screen";
      if (it.kind != view::DrawItem::Kind::Text || it.text->empty()) continue;
      EXPECT_TRUE(fitsAtItsSize(window.renderer().texts(), it, scale))
          << state << " " << w << "x" << h << ": \"" << *it.text << "\" is set smaller";
      if (w == 540) {
        EXPECT_GE(it.fontSize * scale, 14) << state << ": \"" << *it.text << "\"";
      }
      for (const auto* other : texts)
        EXPECT_FALSE(boxOf(*other).overlaps(boxOf(it)))
            << state << ": \"" << *it.text << "\" on \"" << *other->text << "\"";
      texts.push_back(&it);
    }
    // A finger's 48 pixels each way in the smallest window.
    for (const auto& hit : window.drawList().hits()) {
      if (w != 540 || !hit.widget || hit.object != &hit.widget->object() ||
          !onTheScreen(hit.object))
        continue;
      EXPECT_GE(std::min(hit.size.x, hit.size.y) * scale, 48)
          << state << ": " << hit.object->name();
    }
  }
}

}  // namespace zx::uitest::finding
