// The wheel, the shop, the adverts and the in-match chat window as a player sees them: every text
// of a window sits inside the window and apart from the others, and the controls answer taps
// through the hit test. The PNGs (also at 540 x 960) stay in build/ui-artifacts/.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "game/economy/ads_manager.h"
#include "game/economy/fortune_wheel_manager.h"
#include "game/scenes/economy_windows.h"
#include "game/session/game_manager.h"
#include "services/ads/house_ads.h"
#include "tests/support/fake_backend.h"
#include "tests/ui/ui_fixture.h"

namespace zx::uitest {
namespace {

struct Box {
  float left, bottom, right, top;
  bool contains(Vec2 p, float slack = 1) const {
    return p.x >= left - slack && p.x <= right + slack && p.y >= bottom - slack &&
           p.y <= top + slack;
  }
};

// A drawn rectangle's corners in reference space (texts on the wheel are turned).
using Quad = std::array<Vec2, 4>;
Quad quadOf(const view::Affine& world, Vec2 size) {
  const float x = size.x / 2, y = size.y / 2;
  return {world.apply({-x, -y}), world.apply({x, -y}), world.apply({x, y}), world.apply({-x, y})};
}
bool inside(const Quad& q, const Box& b) {
  return std::all_of(q.begin(), q.end(), [&](Vec2 p) { return b.contains(p); });
}
// Separating axes: two convex quads overlap unless one of their edge normals parts them.
bool overlaps(const Quad& p, const Quad& q) {
  for (const Quad* s : {&p, &q})
    for (int i = 0; i < 4; ++i) {
      const Vec2 e = (*s)[(i + 1) % 4] - (*s)[i], n{-e.y, e.x};
      auto range = [&](const Quad& r) {
        float lo = 1e9f, hi = -1e9f;
        for (Vec2 v : r) {
          const float d = v.x * n.x + v.y * n.y;
          lo = std::min(lo, d), hi = std::max(hi, d);
        }
        return std::pair{lo, hi};
      };
      const float len = std::sqrt(n.x * n.x + n.y * n.y);
      auto [a0, a1] = range(p);
      auto [b0, b1] = range(q);
      if (a1 <= b0 + len || b1 <= a0 + len) return false;  // one unit of slack
    }
  return true;
}

bool under(const SceneObject* o, const SceneObject& root) {
  for (; o; o = o->parent())
    if (o == &root) return true;
  return false;
}

// Every drawn text under `root`: inside `frame` and clear of the other texts. Texts a scroll
// list shows only in part are left out: the list clips them by design.
void expectTextsFit(UiDevice& ui, const SceneObject& root, const SceneObject& frame) {
  ui.refresh();
  const Vec2 c = frame.worldPosition(), half = frame.size() * 0.5f;
  const Box outer{c.x - half.x, c.y - half.y, c.x + half.x, c.y + half.y};
  std::vector<std::pair<std::string, Quad>> texts;
  for (const auto& it : ui.list().items()) {
    if (it.kind != view::DrawItem::Kind::Text || !under(it.object, root)) continue;
    const Quad q = quadOf(it.world, it.size);
    if (it.clip >= 0) {
      const auto& clip = ui.list().clips()[static_cast<size_t>(it.clip)];
      if (!inside(q, Box{clip.left, clip.bottom, clip.right, clip.top})) continue;
    }
    texts.emplace_back(*it.text, q);
  }
  ASSERT_FALSE(texts.empty());
  for (size_t i = 0; i < texts.size(); ++i) {
    EXPECT_TRUE(inside(texts[i].second, outer)) << "'" << texts[i].first << "' leaves its window";
    for (size_t j = i + 1; j < texts.size(); ++j)
      EXPECT_FALSE(overlaps(texts[i].second, texts[j].second))
          << "'" << texts[i].first << "' and '" << texts[j].first << "' overlap";
  }
}

// Taps where the object is drawn: a scroll list places its rows itself.
bool tapDrawn(UiDevice& ui, const SceneObject& o) {
  ui.refresh();
  for (const auto& it : ui.list().items())
    if (it.object == &o) {
      DeviceScope scope(ui.device());
      return ui.input().tap(it.center(), ui.list());
    }
  return false;
}

void smallScreenshot(UiDevice& ui, const std::string& name) {
  sdl::OffscreenRenderer small(540, 960);
  ASSERT_TRUE(small.capture(ui.device().scene(), "ui-artifacts/" + name + "_540x960.png"));
}

// A menu with a player who has coins and a free spin waiting.
void openMenu(UiDevice& ui, const std::string& coins = "12500") {
  auto backend = std::make_shared<testing::FakeBackend>();
  backend->addPlayer(
      "me",
      {{"Coins", coins}, {"Chats", ";'1'"}, {"Emoji", ";'0'"}, {"FortuneWheelLastFreeTime", "0"}});
  backend->loginAs("me");
  ui.device().provide<Backend>(backend);
  {
    DeviceScope scope(ui.device());
    UserData data;
    for (auto& [k, rec] : backend->store().find("me")->data) data[k] = rec;
    GameManager::Instance().myPlayerData.data = data;
  }
  ui.open("MenuScene");
}

TEST(EconomyWindows, TheWheelSpinsFromItsButtonAndItsTextsFit) {
  UiDevice ui;
  openMenu(ui);
  {
    DeviceScope scope(ui.device());
    scenes::openFortuneWheel(ui.device());
  }
  ui.frames(3);
  SceneObject& window = *ui.find(scenes::FortuneWheelWindowName);
  ASSERT_NE(ui.text("12 500"), nullptr);
  ASSERT_NE(ui.text("SPIN FREE"), nullptr);
  ASSERT_NE(ui.text("5 000"), nullptr);
  expectTextsFit(ui, window, *window.findChild("Panel"));
  ui.screenshot("wheel");
  smallScreenshot(ui, "wheel");
  ASSERT_TRUE(ui.tap(*window.findDescendant("FreeTurnButton")));
  auto& wheel = *window.get<economy::FortuneWheelManager>();
  ui.frames(1);  // the backend's draw
  EXPECT_TRUE(wheel.isTurning());
  ui.frames(60);
  ui.screenshot("wheel_turning");
  ui.frames(70);
  EXPECT_FALSE(wheel.isTurning());
  ASSERT_NE(ui.text("Next free spin in"), nullptr);
  ui.screenshot("wheel_prize");
  ASSERT_TRUE(ui.tap(*window.findDescendant("CloseWheel")));
  EXPECT_FALSE(window.activeSelf());
}

TEST(EconomyWindows, TheShopListsBothKindsOfPacksAndItsTextsFit) {
  UiDevice ui;
  openMenu(ui);
  {
    DeviceScope scope(ui.device());
    scenes::openShop(ui.device());
  }
  ui.frames(2);
  SceneObject& window = *ui.find(scenes::ShopWindowName);
  ASSERT_NE(ui.text("Motivate"), nullptr);
  ASSERT_NE(ui.text("1 000"), nullptr);
  ASSERT_NE(ui.text("Owned"), nullptr);  // the Emoticons pack
  expectTextsFit(ui, window, *window.findChild("Panel"));
  ui.screenshot("shop");
  smallScreenshot(ui, "shop");
  ASSERT_TRUE(ui.tap(*window.findDescendant("EmojiTab")));
  ui.frames(2);
  ASSERT_NE(ui.text("Emoji pack 1"), nullptr);
  EXPECT_EQ(ui.text("Motivate"), nullptr);
  expectTextsFit(ui, window, *window.findChild("Panel"));
  ui.screenshot("shop_emoji");
  // Buying the first phrase pack through its button.
  ASSERT_TRUE(ui.tap(*window.findDescendant("ChatTab")));
  ui.frames(1);
  ASSERT_TRUE(tapDrawn(ui, *ui.find("ChatOffer0")->findChild("Buy")));
  ui.frames(2);
  EXPECT_NE(ui.text("11 500"), nullptr);
}

TEST(EconomyWindows, AdvertsCoverTheScreenAndTheirTextsFit) {
  UiDevice ui;
  openMenu(ui);
  ASSERT_TRUE(ui.playUntil(
      [&] {
        auto* ads = economy::AdsManager::instance(ui.device());
        return ads && ads->IsInterstitialAvailable() && ads->IsRewardedVideoAvailable();
      },
      5));
  ui.frames(2);
  // The banner shows on the menu.
  EXPECT_TRUE(ui.device().service<AdsClient>()->bannerShown());
  {
    DeviceScope scope(ui.device());
    scenes::showInterstitial(ui.device());
  }
  ui.frames(2);
  SceneObject* advert = ui.find(services::HouseAds::AdvertObjectName);
  ASSERT_NE(advert, nullptr);
  EXPECT_FALSE(advert->findChild("Card/CloseAdvert")->activeSelf());
  // The menu below takes no taps.
  ui.tap(*ui.find("PassAndPlayButton"));
  ui.frames(2);
  EXPECT_EQ(ui.device().screens().current(), "MenuScene");
  ui.play(3.2);
  ASSERT_TRUE(advert->findChild("Card/CloseAdvert")->activeSelf());
  expectTextsFit(ui, *advert, *advert);
  ui.screenshot("advert_interstitial");
  ASSERT_TRUE(ui.tap(*advert->findChild("Card/CloseAdvert")));
  ui.frames(2);
  EXPECT_EQ(ui.find(services::HouseAds::AdvertObjectName), nullptr);
  {
    DeviceScope scope(ui.device());
    scenes::showCoinsVideo(ui.device());
  }
  ui.frames(30);
  SceneObject* video = ui.find(services::HouseAds::AdvertObjectName);
  ASSERT_NE(video, nullptr);
  EXPECT_NE(ui.text("Reward in 4 s"), nullptr);
  expectTextsFit(ui, *video, *video);
  ui.screenshot("advert_video");
  smallScreenshot(ui, "advert_video");
}

TEST(EconomyWindows, TheMatchChatWindowOpensFromTheChatButton) {
  UiDevice ui;
  ui.open("GameScene", 1);
  SceneObject* chat = ui.find("ChatButton");
  ASSERT_TRUE(ui.tap(*chat));
  ui.frames(2);
  SceneObject& window = *ui.find("ChatWindow");
  ASSERT_TRUE(window.activeSelf());
  ASSERT_NE(ui.text("Please don't kill"), nullptr);
  expectTextsFit(ui, window, window);
  ui.screenshot("chat_window");
  ASSERT_TRUE(tapDrawn(ui, *window.findDescendant("Phrase1")));
  ui.frames(2);
  EXPECT_FALSE(window.activeSelf());
  EXPECT_NE(ui.text("Play Fast"), nullptr);  // in the own bubble
  EXPECT_NE(ui.text("CHAT"), nullptr);
}

}  // namespace
}  // namespace zx::uitest
