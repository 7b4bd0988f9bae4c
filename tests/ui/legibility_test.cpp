// Every text on a screen stands out from what it is written on: the frame is drawn without its
// texts and each text's colour is compared with the pixels under its box.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "game/online/control_avatars.h"
#include "game/online/set_my_data.h"
#include "game/session/game_manager.h"
#include "tests/ui/ui_fixture.h"

namespace zx::uitest {
namespace {

float luminance(float r, float g, float b) {
  auto lin = [](float c) {
    return c <= 0.03928f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
  };
  return 0.2126f * lin(r) + 0.7152f * lin(g) + 0.0722f * lin(b);
}

// The contrast of the text colour with the average of what is under the middle of its box.
void expectLegible(UiDevice& ui, const std::string& where) {
  ui.refresh();
  const std::vector<view::DrawItem> texts = [&] {
    std::vector<view::DrawItem> t;
    for (const auto& it : ui.list().items())
      if (it.kind == view::DrawItem::Kind::Text) t.push_back(it);
    return t;
  }();
  ui.offscreen().drawList().dropTexts();
  ui.offscreen().draw();
  ASSERT_FALSE(texts.empty()) << where;
  for (const auto& t : texts) {
    float r = 0, g = 0, b = 0;
    int n = 0;
    for (float u : {-0.25f, 0.f, 0.25f})
      for (float v : {-0.2f, 0.f, 0.2f}) {
        const Vec2 p = ui.mapping().toPixels(t.world.apply({t.size.x * u, t.size.y * v}));
        const uint32_t px = ui.offscreen().pixelAt(static_cast<int>(p.x), static_cast<int>(p.y));
        r += ((px >> 16) & 0xff) / 255.f, g += ((px >> 8) & 0xff) / 255.f, b += (px & 0xff) / 255.f;
        ++n;
      }
    const float under = luminance(r / n, g / n, b / n),
                ink = luminance(t.color.r, t.color.g, t.color.b);
    const float contrast = (std::max(under, ink) + 0.05f) / (std::min(under, ink) + 0.05f);
    EXPECT_GE(contrast, 2.5f) << where << ": \"" << *t.text << "\" on " << t.object->name();
  }
}

TEST(Legibility, OfflineScreensAndTheirDialogs) {
  UiDevice ui;
  ui.open("Offline_Menu");
  expectLegible(ui, "offline menu");
  ASSERT_TRUE(ui.tap(*ui.find("FourPlayerButton")));
  ui.frames(3);
  ASSERT_TRUE(ui.tap(*ui.find("ExitButton")));
  ui.frames(2);
  ASSERT_TRUE(ui.find("ConfirmScreen")->activeInHierarchy());
  expectLegible(ui, "leave dialog");
}

TEST(Legibility, MatchScreenAndItsWindows) {
  UiDevice ui(11);
  ui.open("GameScene", 1);
  ui.play(5);
  expectLegible(ui, "match");
  SceneObject* window = ui.find("Window");
  ASSERT_TRUE(ui.playUntil([&] { return window->activeInHierarchy(); }, 3000));
  ui.play(1);
  expectLegible(ui, "results");
}

TEST(Legibility, MatchFindingScreenPublicAndPrivate) {
  UiDevice ui;
  ui.open("MenuScene");
  {
    DeviceScope scope(ui.device());
    GameManager::Instance().type = MyGameType::FourPlayer;
    online::SetMyData::Instance()->MatchPlayer();
  }
  ui.play(31);  // the long-wait message too
  expectLegible(ui, "match finding");
  {
    DeviceScope scope(ui.device());
    GameManager::Instance().type = MyGameType::Private;
    online::SetMyData::Instance()->MatchPlayer();
    online::ControlAvatars::Instance()->updateRoomID("12345678");
  }
  ui.frames(2);
  expectLegible(ui, "private room");
}

}  // namespace
}  // namespace zx::uitest
