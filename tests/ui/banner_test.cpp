// The advert banner along the bottom of the menu's screens, at the smallest and the reference
// window: it covers no button that takes a tap on any of them, nothing dark is drawn above it,
// and a full-screen advert keeps its own texts on its card, off the screen's header beneath.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "game/economy/ads_manager.h"
#include "game/menu/init_menu_script.h"
#include "game/online/control_avatars.h"
#include "game/online/set_my_data.h"
#include "game/scenes/art/art.h"
#include "game/scenes/economy_windows.h"
#include "game/session/game_manager.h"
#include "services/ads/house_ads.h"
#include "tests/ui/ui_fixture.h"
#include "tests/ui/window_sizes.h"

namespace zx::uitest {
namespace {

// Measures drawn rectangles in reference units to see what the advert banner and the full-screen
// adverts cover. The fixture stores a player first, then opens the menu and waits for the banner,
// so each test starts with it loaded. Screens are opened one after another on the same device, and
// each is hidden before the next so that its buttons don't stay in the hit list. Positions are
// read from the draw list and the hit list of the latest frame, which is why frames are played
// after every change.
struct Box {
  float left, right, bottom, top;
};
// Two opposite corners are enough for rectangles that are not turned, and min and max put the
// sides in order if the transform mirrors them. A 100 x 40 item centred at (200, 300) without
// scaling gives 150 to 250 across and 280 to 320 up.
Box boxOf(const view::Affine& world, Vec2 size) {
  const Vec2 a = world.apply({-size.x / 2, -size.y / 2});
  const Vec2 b = world.apply({size.x / 2, size.y / 2});
  return {std::min(a.x, b.x), std::max(a.x, b.x), std::min(a.y, b.y), std::max(a.y, b.y)};
}
// Touching edges do not count: a button whose bottom is at 160 is clear of a banner whose top is
// at 160.
bool overlaps(const Box& a, const Box& b) {
  return std::min(a.right, b.right) > std::max(a.left, b.left) &&
         std::min(a.top, b.top) > std::max(a.bottom, b.bottom);
}
// Half a unit of slack on each side absorbs rounding in the transforms.
bool inside(const Box& inner, const Box& outer) {
  return inner.left >= outer.left - 0.5f && inner.right <= outer.right + 0.5f &&
         inner.bottom >= outer.bottom - 0.5f && inner.top <= outer.top + 0.5f;
}
// The walk starts at the object itself, so a root is under itself; a null object is under nothing.
bool under(const SceneObject* o, const SceneObject* root) {
  for (; o; o = o->parent())
    if (o == root) return true;
  return false;
}

class Banner : public ::testing::TestWithParam<std::pair<int, int>> {
 protected:
  Banner() : ui(7, GetParam().first, GetParam().second) {
    {
      DeviceScope scope(ui.device());
      // The player must be in the session before the menu opens below.
      UserData data;
      data["Coins"].value = "250000";
      data["AvatarIndex"].value = "3";
      data["PlayerName"].value = "Guest04817262";
      GameManager::Instance().myPlayerData = MyPlayerData(data, true);
      GameManager::Instance().nameMy = "Guest04817262";
      // One match played: no interstitial comes over the screens under test.
      ui.device().prefs().setInt("GamesPlayed", 1);
    }
    ui.open("MenuScene");
    ads = ui.device().service<AdsClient>();
    // EXPECT and not ASSERT, because ASSERT returns from the function with a value, which a
    // constructor cannot do.
    EXPECT_TRUE(ui.playUntil([&] { return ads->bannerShown(); }, 5)) << "the banner loads";
    ui.frames(10);  // windows' transitions played
  }
  menu::InitMenuScript& menu() { return *menu::InitMenuScript::Instance(ui.device()); }
  SceneObject& banner() { return *ui.find(services::HouseAds::BannerObjectName); }

  // Every drawn button, switch or field that takes a tap lies clear of the banner.
  void expectNothingUnderTheBanner(const std::string& where) {
    ui.frames(2);
    // Without a drawn banner its box would stay empty at zero and the comparisons below would mean
    // nothing.
    ASSERT_TRUE(ui.drawn(&banner())) << where;
    Box bannerBox{};
    for (const auto& it : ui.list().items())
      if (it.object == &banner()) bannerBox = boxOf(it.world, it.size);
    int checked = 0;
    for (const auto& hit : ui.list().hits()) {
      // Keeps the hit areas that belong to the widget's own object, and leaves out the banner's
      // own, which would overlap itself.
      if (!hit.widget || hit.object != &hit.widget->object() || under(hit.object, &banner()))
        continue;
      auto* button = dynamic_cast<Button*>(hit.widget);
      if (button && !button->canBePressed()) continue;
      Box box = boxOf(hit.world, hit.size);
      if (hit.clip >= 0) continue;  // rows of a scrolling list scroll clear of it
      // An area this large is nearly the whole screen. A 1080 x 1920 layer is skipped, a 900 x 150
      // button is measured.
      if (box.right - box.left >= 1000 && box.top - box.bottom >= 1800) continue;  // a dim layer
      ++checked;
      EXPECT_FALSE(overlaps(box, bannerBox))
          << where << ": the banner covers " << hit.object->name() << " (bottom " << box.bottom
          << ", banner top " << bannerBox.top << ")";
    }
    // Fails if the filters above left nothing to measure, so an empty screen cannot pass.
    EXPECT_GT(checked, 0) << where;
    ui.screenshot("banner_" + where + "_" + std::to_string(GetParam().first));
  }

  void openFinding(MyGameType type) {
    DeviceScope scope(ui.device());
    auto& gm = GameManager::Instance();
    // The session fields are filled in before MatchPlayer starts the search; the player count is
    // set after it, so its value stands at 1 when the next frames run.
    gm.type = type;
    gm.mode = MyGameMode::Classic;
    gm.payoutCoins = 500;
    gm.JoinedByID = false;
    // A private room takes this branch's 4, a two-player search its 2.
    gm.requiredPlayers = type == MyGameType::TwoPlayer ? 2 : 4;
    online::SetMyData::Instance()->MatchPlayer();
    gm.currentPlayersCount = 1;
  }
  void hide(SceneObject* window) {
    DeviceScope scope(ui.device());
    window->setActive(false);
  }

  UiDevice ui;
  AdsClient* ads = nullptr;
};

TEST_P(Banner, CoversNoButtonOnAnyScreenOfTheMenu) {
  expectNothingUnderTheBanner("menu");
  {
    DeviceScope scope(ui.device());
    menu().showSelectTableScene(false);
  }
  ui.frames(10);
  expectNothingUnderTheBanner("tables");
  hide(menu().tablesCanvas.get());
  {
    DeviceScope scope(ui.device());
    menu().ShowGameConfiguration(2);
  }
  ui.frames(10);
  expectNothingUnderTheBanner("private_configuration");
  hide(menu().GameConfigurationScreen.get());

  openFinding(MyGameType::TwoPlayer);
  ui.frames(2);
  // Makes sure the button at risk is on the screen, so that the check after it really measures it.
  ASSERT_TRUE(ui.drawn(ui.find("CancelGameButton")));
  expectNothingUnderTheBanner("finding");
  hide(ui.find("MatchPlayersCanvas"));
  ui.frames(2);

  openFinding(MyGameType::Private);
  {
    DeviceScope scope(ui.device());
    auto* room = online::ControlAvatars::Instance(ui.device());
    room->updateRoomID("04712389");
    room->setCancelButton();  // as when the room is joined
  }
  ui.frames(2);
  ASSERT_TRUE(ui.drawn(ui.find("StartButtonPrivate")));
  ASSERT_TRUE(ui.drawn(ui.find("CancelButton")));
  expectNothingUnderTheBanner("private_room");
}

// The menu's ground is plain along the bottom: no row of empty tiles above the banner.
TEST_P(Banner, TheMenuGroundShowsNoEmptyTilesAboveIt) {
  const Picture& ground = *art::picture("menu_background");
  const auto& px = ground.pixels();
  const int w = ground.width(), h = ground.height();
  // Rows count down from the top, so these lie near the bottom edge: with a height of 1920 they
  // are 1810, 1840 and 1870.
  for (int y : {h - 110, h - 80, h - 50}) {
    // Starting at the opposite extremes lets the first pixel of the row set both values.
    int lo = 255, hi = 0;
    for (int x = 0; x < w; ++x) {
      const int green = static_cast<int>((px[static_cast<size_t>(y) * w + x] >> 16) & 0xFF);
      lo = std::min(lo, green);
      hi = std::max(hi, green);
    }
    // Compares one 8-bit channel along the row: values from 100 to 102 pass, 100 to 103 do not.
    EXPECT_LE(hi - lo, 2) << "row " << y << " is not one plain colour";
  }
}

TEST_P(Banner, AnAdvertKeepsItsTextsAndItsCloseButtonOnItsCard) {
  for (bool rewarded : {false, true}) {
    ASSERT_TRUE(ui.playUntil(
        [&] {
          auto* adverts = economy::AdsManager::instance(ui.device());
          return rewarded ? adverts->IsRewardedVideoAvailable()
                          : adverts->IsInterstitialAvailable();
        },
        10));
    {
      DeviceScope scope(ui.device());
      if (rewarded)
        scenes::showCoinsVideo(ui.device());
      else
        scenes::showInterstitial(ui.device());
    }
    ui.play(3.5);  // the interstitial's close button shows
    SceneObject* advert = ui.find(services::HouseAds::AdvertObjectName);
    ASSERT_NE(advert, nullptr);
    SceneObject* card = advert->findChild("Card");
    Box cardBox{};
    for (const auto& it : ui.list().items())
      if (it.object == card) cardBox = boxOf(it.world, it.size);
    int texts = 0;
    for (const auto& it : ui.list().items()) {
      // The advert's root object is left out of the comparison; what is drawn beneath it in the
      // tree must fit the card.
      if (!under(it.object, advert) || it.object == advert) continue;
      texts += it.kind == view::DrawItem::Kind::Text;
      EXPECT_TRUE(inside(boxOf(it.world, it.size), cardBox))
          << it.object->name() << (it.text ? " \"" + *it.text + "\"" : std::string())
          << " stands off the card, over the screen beneath";
    }
    EXPECT_GE(texts, 3);
    ui.screenshot(std::string("banner_advert_") + (rewarded ? "video_" : "card_") +
                  std::to_string(GetParam().first));
    SceneObject* close = advert->findDescendant("CloseAdvert");
    ASSERT_TRUE(close && ui.tap(*close));
    // Gives the closed advert time to go before the loop waits for the next kind.
    ui.frames(3);
  }
}

INSTANTIATE_TEST_SUITE_P(Windows, Banner, bothWindowSizes(), windowSizeName);

}  // namespace
}  // namespace zx::uitest
