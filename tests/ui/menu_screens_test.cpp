// The main menu and its windows as a player sees them, at the reference size and at the
// smallest window (540 x 960): what is drawn, that each button takes its own tap, that texts
// stand out, stay on the screen, do not run into each other and are not shrunk below a
// readable size. The PNGs stay in build/ui-artifacts/.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/sdl/text_cache.h"
#include "game/menu/init_menu_script.h"
#include "game/session/game_manager.h"
#include "tests/ui/ui_fixture.h"

namespace zx::uitest {
namespace {

using menu::InitMenuScript;

// Opens the menu for a player with known data, taps through its windows and judges each one from
// the draw list and the rendered pixels. A fixture fills in the player before the menu opens and
// holds the shared checks for readability and for taps. A test taps a button, lets the transition
// finish, takes a screenshot and then checks the window on top, because texts of the menu behind
// it would count as collisions. Boxes are in canvas units with y upwards, while text sizes are
// judged in window pixels.
struct Box {
  float left, right, bottom, top;
};
// Takes two opposite corners through the item's world transform. The min and max keep left below
// right and bottom below top even when the transform mirrors the item.
Box boxOf(const view::DrawItem& it) {
  const Vec2 a = it.world.apply({-it.size.x / 2, -it.size.y / 2});
  const Vec2 b = it.world.apply({it.size.x / 2, it.size.y / 2});
  return {std::min(a.x, b.x), std::max(a.x, b.x), std::min(a.y, b.y), std::max(a.y, b.y)};
}
// The shared area of two boxes. Boxes that are apart give a negative width or height, and both
// must be positive, or two negatives would multiply into a false overlap. Two boxes 100 x 40 side
// by side, sharing 20 of their width, give 800.
float overlap(const Box& a, const Box& b) {
  const float w = std::min(a.right, b.right) - std::max(a.left, b.left);
  const float h = std::min(a.top, b.top) - std::max(a.bottom, b.bottom);
  return w > 0 && h > 0 ? w * h : 0;
}

// Relative luminance of a 0xRRGGBB pixel: each channel is made linear from sRGB, then weighted.
// Black gives 0 and white 1.
float luminance(uint32_t px) {
  auto lin = [](float c) {
    return c <= 0.03928f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
  };
  return 0.2126f * lin(((px >> 16) & 0xff) / 255.f) + 0.7152f * lin(((px >> 8) & 0xff) / 255.f) +
         0.0722f * lin((px & 0xff) / 255.f);
}

class MenuUi {
 public:
  explicit MenuUi(int width = 1080, int height = 1920) : ui(7, width, height) {
    DeviceScope scope(ui.device());
    // The player's data is in place before the menu opens, so the menu shows it from its first
    // frame. The tests below rely on these exact values.
    auto& gm = GameManager::Instance();
    UserData data;
    for (auto [k, v] : {std::pair{"Coins", "1250000"},
                        {"AvatarIndex", "4"},
                        {"PlayerName", "Guest04817262"},
                        {"GamesPlayed", "37"},
                        {"TwoPlayerWins", "9"},
                        {"FourPlayerWins", "4"},
                        {"TotalEarnings", "2450000"}})
      data[k].value = v;
    gm.myPlayerData = MyPlayerData(data, true);
    // One match played: no interstitial or rating prompt comes over the windows under test.
    ui.device().prefs().setInt("GamesPlayed", 1);
    ui.open("MenuScene");
    ui.frames(2);
  }
  InitMenuScript& menu() { return *InitMenuScript::Instance(ui.device()); }
  // Call this after a tap and before reading the draw list, or the checks may see a window halfway
  // through its transition.
  void settle() {
    ui.runtime().advance(0.4);  // transitions played
    ui.refresh();
  }

  // Counts the root itself as under it. A null root matches nothing, so a readability check on it
  // ends at the "no texts" assertion.
  static bool under(const SceneObject* o, const SceneObject* root) {
    for (; o; o = o->parent())
      if (o == root) return true;
    return false;
  }
  // Every drawn text under `root` (the window on top): legible, inside the screen, not on
  // another text, and drawn at least `minPixels` tall.
  void expectReadable(const std::string& where, float minPixels, const SceneObject* root) {
    ui.offscreen().render(ui.device().scene());
    // The items are copied because dropTexts() later takes the texts out of the list, while the
    // contrast loop still needs them.
    std::vector<view::DrawItem> texts;
    for (const auto& it : ui.list().items())
      if (it.kind == view::DrawItem::Kind::Text && !it.text->empty() && under(it.object, root))
        texts.push_back(it);
    ASSERT_FALSE(texts.empty()) << where;
    const float scale = ui.mapping().scale();
    for (size_t i = 0; i < texts.size(); ++i) {
      const auto& t = texts[i];
      const Box b = boxOf(t);
      // The canvas is 1080 x 1920 around its middle, so its edges are at 540 and 960 either way;
      // one unit more allows for rounding.
      EXPECT_GE(b.left, -541) << where << ": \"" << *t.text << "\" leaves the screen";
      EXPECT_LE(b.right, 541) << where << ": \"" << *t.text << "\" leaves the screen";
      EXPECT_GE(b.bottom, -961) << where << ": \"" << *t.text << "\"";
      EXPECT_LE(b.top, 961) << where << ": \"" << *t.text << "\"";
      // Each pair is compared once, against the area of the earlier text's box. A box of 200 x 50
      // has an area of 10000, so an overlap must stay under 1500.
      for (size_t k = i + 1; k < texts.size(); ++k)
        EXPECT_LT(overlap(b, boxOf(texts[k])), 0.15f * (b.right - b.left) * (b.top - b.bottom))
            << where << ": \"" << *t.text << "\" runs into \"" << *texts[k].text << "\"";
      // The size the renderer sets the text at, after fitting it into its box.
      const float sy = t.world.scaleY() * scale, sx = t.world.scaleX() * scale;
      sdl::TextStyle style;
      // Set up for two measurements at the same pixel size: first inside the box, then with no box
      // and no wrapping. The ratio of the heights shows how far the text was shrunk to fit.
      style.pixelSize = std::max(4, static_cast<int>(std::lround(t.fontSize * sy)));
      style.bold = t.bold;
      style.wrap = t.wrap;
      style.boxWidth = static_cast<int>(std::lround(t.size.x * sx));
      style.boxHeight = static_cast<int>(std::lround(t.size.y * sy));
      auto& cache = ui.offscreen().renderer().texts();
      const auto fitted = cache.get(*t.text, style);
      style.boxWidth = style.boxHeight = 0;
      style.wrap = false;
      const auto natural = cache.get(*t.text, style);
      // Wrapped text can be taller than its single line, so the ratio is capped at 1. A text of no
      // height counts as not shrunk.
      const float shrink =
          natural.height > 0 ? std::min(1.f, 1.f * fitted.height / natural.height) : 1;
      // For example, font size 36 at scale 0.5 is 18 pixels; a fitted height of 15 against a
      // natural 20 gives 18 * 0.75 = 13.5, which passes a minimum of 11 and fails one of 16.
      EXPECT_GE(style.pixelSize * shrink, minPixels)
          << where << ": \"" << *t.text << "\" is set too small";
    }
    // Contrast with what is under the middle of each box, drawn without the texts.
    ui.offscreen().drawList().dropTexts();
    // Draws the list already built, now without its texts, so that the pixels read below are the
    // background and not the letters.
    ui.offscreen().draw();
    for (const auto& t : texts) {
      float lum = 0;
      int n = 0;
      // Nine points, up to a quarter of the width and a fifth of the height from the centre. The
      // luminance is worked out for each point and then averaged, not taken from an averaged
      // colour.
      for (float u : {-0.25f, 0.f, 0.25f})
        for (float v : {-0.2f, 0.f, 0.2f}) {
          const Vec2 p = ui.mapping().toPixels(t.world.apply({t.size.x * u, t.size.y * v}));
          lum += luminance(ui.offscreen().pixelAt(static_cast<int>(p.x), static_cast<int>(p.y)));
          ++n;
        }
      const float under = lum / n;
      // Packs the text colour, whose channels run from 0 to 1, into the pixel layout that
      // luminance() reads.
      const float ink = luminance((static_cast<uint32_t>(t.color.r * 255) << 16) |
                                  (static_cast<uint32_t>(t.color.g * 255) << 8) |
                                  static_cast<uint32_t>(t.color.b * 255));
      // The lighter value goes on top, so light on dark and dark on light are judged alike. White
      // text needs a background of about 0.37 or less: 1.05 / 0.42 = 2.5.
      const float contrast = (std::max(under, ink) + 0.05f) / (std::min(under, ink) + 0.05f);
      EXPECT_GE(contrast, 2.5f) << where << ": \"" << *t.text << "\" on " << t.object->name();
    }
  }
  // The named buttons under `root` each take a tap at their own centre.
  void expectTappable(const SceneObject* root, std::initializer_list<const char*> names) {
    // Brings the list up to date with the scene before it is asked for widgets. The check compares
    // pointers, so a different widget answering at the button's centre fails it.
    ui.refresh();
    for (const char* name : names) {
      SceneObject* b = root->findDescendant(name);
      ASSERT_NE(b, nullptr) << name;
      EXPECT_EQ(ui.list().widgetAt(b->worldPosition()), b->get<Button>()) << name;
    }
  }

  UiDevice ui;
};

const SceneObject* canvas(MenuUi& m) { return m.ui.find("MenuCanvas"); }
// The open window drawn last, else the whole menu (the table list is part of it).
const SceneObject* topWindow(MenuUi& m) {
  const SceneObject* top = canvas(m);
  // Empty entries and inactive windows are passed over. The first open window replaces the canvas,
  // and after that a higher sibling index wins. With only the table list open the canvas itself is
  // returned.
  for (const auto& w : m.menu().windowsClosedByBack)
    if (w && w->activeSelf() && w.get() != m.menu().tablesCanvas.get() &&
        (top == canvas(m) || w->siblingIndex() > top->siblingIndex()))
      top = w.get();
  return top;
}

TEST(MenuUi, TheMenuShowsThePlayerAndEveryWayToPlay) {
  MenuUi m;
  m.ui.screenshot("menu_main");
  for (const char* t : {"Guest04817262", "1 250 000", "2 PLAYERS", "4 PLAYERS", "PRIVATE ROOM",
                        "TABLES", "VS COMPUTER", "PASS & PLAY", "WHEEL", "SHOP", "+200", "FRIENDS"})
    EXPECT_NE(m.ui.text(t), nullptr) << t;
  EXPECT_EQ(m.ui.images("PlayerAvatar")[0]->picture->name(), "avatar_4");
  m.expectTappable(
      canvas(m),
      {"TwoPlayerMenuButton", "FourPlayerMenuButton", "PrivateRoomButton", "TablesButton",
       "VsComputerButton", "PassAndPlayButton", "WheelButton", "ShopButton", "VideoButton",
       "FriendsButton", "SettingsButton", "EditNameButton", "FreeCoinsButton", "PlayerAvatar"});
  // At 1080 x 1920 one canvas unit is one pixel, so this asks for 16 units. The 540 x 960 test
  // asks for 11 pixels at half scale, which is 22 units.
  m.expectReadable("menu", 16, canvas(m));
}

TEST(MenuUi, TheTableListAndTheConfigurationScreen) {
  MenuUi m;
  ASSERT_TRUE(m.ui.tap(*m.ui.find("TablesButton")));
  m.settle();
  m.ui.screenshot("menu_tables");
  for (const char* t : {"Choose a table", "500", "2 000", "10 000", "50 000", "250 000",
                        "1 000 000", "HIGH ROLLERS"})
    EXPECT_NE(m.ui.text(t), nullptr) << t;
  m.expectTappable(m.menu().tablesCanvas.get(),
                   {"Table2Small", "Table4Small", "Table2Medium", "Table4Medium", "Table2Large",
                    "TheMillButton", "BackButton"});
  m.expectReadable("tables", 16, canvas(m));
  // Leaves the table list so that the menu's own buttons can be tapped again.
  ASSERT_TRUE(m.ui.tap(*m.ui.find("BackButton")));
  m.ui.frames(1);

  ASSERT_TRUE(m.ui.tap(*m.ui.find("FourPlayerMenuButton")));
  m.settle();
  ASSERT_TRUE(m.ui.tap(*m.ui.find("PlusButton")));
  ASSERT_TRUE(m.ui.tap(*m.ui.find("QuickToggle")));
  m.ui.frames(2);
  m.ui.screenshot("menu_configuration");
  EXPECT_NE(m.ui.text("Four Players"), nullptr);
  // The configuration screen writes the amount without the gap that the table list puts in "2
  // 000".
  EXPECT_NE(m.ui.text("2000"), nullptr);
  EXPECT_EQ(m.ui.find("QuickToggle")->get<Image>()->picture->name(), "choice_on");
  // Choosing one mode must clear the other, so both pictures are checked after the single tap.
  EXPECT_EQ(m.ui.find("ClassicToggle")->get<Image>()->picture->name(), "choice_off");
  m.expectTappable(m.menu().GameConfigurationScreen.get(),
                   {"MinusButton", "PlusButton", "PlayButton", "CloseButton"});
  m.expectReadable("configuration", 16, m.menu().GameConfigurationScreen.get());
}

TEST(MenuUi, SettingsProfileAndTheEditor) {
  MenuUi m;
  ASSERT_TRUE(m.ui.tap(*m.ui.find("SettingsButton")));
  m.settle();
  ASSERT_TRUE(m.ui.tap(*m.ui.find("VibrationsToggle")));
  m.ui.frames(2);
  m.ui.screenshot("menu_settings");
  for (const char* t : {"Settings", "Sounds", "Vibration", "Notifications", "Friend requests",
                        "Private room invitations", "SWITCH USER"})
    EXPECT_NE(m.ui.text(t), nullptr) << t;
  EXPECT_EQ(m.ui.find("VibrationsToggle")->get<Image>()->picture->name(), "switch_off");
  m.expectReadable("settings", 16, m.menu().settingsWindow.get());
  // Closed directly, so that the avatar on the menu behind is free to take the next tap.
  m.menu().settingsWindow->setActive(false);

  ASSERT_TRUE(m.ui.tap(*m.ui.find("PlayerAvatar")));
  m.settle();
  m.ui.screenshot("menu_profile");
  // The last two are derived: 9 + 4 = 13 wins, and 13 of 37 games is 35.1%, shown as 35%.
  for (const char* t : {"Profile", "Guest04817262", "2 450 000", "1 250 000", "37", "13", "35%"})
    EXPECT_NE(m.ui.text(t), nullptr) << t;
  m.expectReadable("profile", 16, m.menu().playerInfoWindow.get());

  ASSERT_TRUE(m.ui.tap(*m.ui.find("EditProfileButton")));
  m.settle();
  m.ui.screenshot("menu_edit_profile");
  EXPECT_EQ(m.ui.images("Avatar_").size(), 16u);
  m.expectTappable(m.menu().editProfileWindow.get(), {"Avatar_0", "Avatar_15", "SaveButton"});
  m.expectReadable("profile editor", 16, m.menu().editProfileWindow.get());
}

TEST(MenuUi, AGameAgainstTheComputerFromTheMenuAndBack) {
  MenuUi m;
  ASSERT_TRUE(m.ui.tap(*m.ui.find("VsComputerButton")));
  m.settle();
  ASSERT_TRUE(m.ui.tap(*m.ui.find("Table2Small")));
  m.ui.frames(3);
  ASSERT_EQ(m.ui.device().screens().current(), "GameScene");
  {
    DeviceScope scope(m.ui.device());
    EXPECT_EQ(GameManager::Instance().opponentsIDs[0], "_BOT0");
    // No server behind this menu: the match is for no coins, and says so.
    EXPECT_EQ(GameManager::Instance().myPlayerData.GetCoins(), 1250000) << "nothing at stake";
    EXPECT_TRUE(GameManager::Instance().offlineMode);
  }
  // Found while still hidden, then polled until the match ends. The test makes no move of its own
  // in between.
  SceneObject* results = m.ui.find("Window");
  ASSERT_TRUE(m.ui.playUntil([&] { return results->activeInHierarchy(); }, 3000));
  m.ui.play(1);
  ASSERT_TRUE(m.ui.tap(*m.ui.find("ExitResults")));
  m.ui.frames(4);
  ASSERT_EQ(m.ui.device().screens().current(), "MenuScene");
  EXPECT_GE(m.ui.device().prefs().getInt("GamesPlayed"), 1) << "the match counted";
  EXPECT_GE(m.ui.device().prefs().getInt("Gamestarting"), 2) << "the menu started again";
  m.ui.refresh();
  EXPECT_NE(m.ui.text("VS COMPUTER"), nullptr);
}

TEST(MenuUi, AtTheSmallestWindowEveryScreenStaysReadable) {
  MenuUi m(540, 960);
  m.ui.screenshot("menu_main_540");
  m.expectReadable("menu 540x960", 11, canvas(m));
  // The two arrays go together by index: the button tapped at k opens the window saved under shot
  // k.
  const char* windows[] = {"TablesButton", "TwoPlayerMenuButton", "SettingsButton", "PlayerAvatar"};
  const char* shots[] = {"menu_tables_540", "menu_configuration_540", "menu_settings_540",
                         "menu_profile_540"};
  for (int k = 0; k < 4; ++k) {
    ASSERT_TRUE(m.ui.tap(*m.ui.find(windows[k]))) << windows[k];
    m.settle();
    m.ui.screenshot(shots[k]);
    m.expectReadable(shots[k], 11, topWindow(m));
    {
      DeviceScope scope(m.ui.device());
      // Closes the window just checked, so that the next round's button on the menu can be
      // reached.
      m.menu().goBack();
    }
    m.ui.runtime().advance(0.4);
  }
  DeviceScope scope(m.ui.device());
  m.menu().showMessage(menu::kNotEnoughCoinsMessage);
  m.ui.frames(1);
  m.settle();
  m.ui.screenshot("menu_message_540");
  m.expectReadable("message 540x960", 11, m.menu().dialog.get());
}

}  // namespace
}  // namespace zx::uitest
