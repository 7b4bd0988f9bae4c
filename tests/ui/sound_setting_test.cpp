// What a player hears, at the smallest and the reference window: the level slider beside the
// sound switch in the settings (tapped, dragged, kept for the next visit and the next start), and
// the stored setting in force before the first sound of whichever screen the game opens on.
#include <gtest/gtest.h>

#include <string>

#include "engine/headless/headless.h"
#include "game/config/prefs_keys.h"
#include "game/menu/init_menu_script.h"
#include "game/session/game_manager.h"
#include "tests/ui/ui_fixture.h"
#include "tests/ui/window_sizes.h"

namespace zx::uitest {
namespace {

class SoundSetting : public ::testing::TestWithParam<std::pair<int, int>> {
 protected:
  SoundSetting() : ui(7, GetParam().first, GetParam().second) {}

  void openSettings() {
    ui.device().prefs().setInt(PrefsKeys::GamesPlayed, 1);  // no advert over the window
    ui.open("MenuScene");
    ui.frames(2);
    ASSERT_TRUE(ui.tap(*ui.find("SettingsButton")));
    ui.play(0.5);
  }
  // A point on the slider's track, `share` of the way from its left end.
  Vec2 along(float share) {
    SceneObject& s = *ui.find("VolumeSlider");
    return s.worldPosition() + Vec2{(share - 0.5f) * s.size().x, 0};
  }
  void press(Vec2 at) {
    ui.refresh();
    DeviceScope scope(ui.device());
    ui.input().pointerDown(at, ui.list());
  }
  void move(Vec2 at) {
    DeviceScope scope(ui.device());
    ui.input().pointerMove(at);
  }
  void release(Vec2 at) {
    DeviceScope scope(ui.device());
    ui.input().pointerUp(at, ui.list());
  }
  int storedLevel() { return ui.device().prefs().getInt(PrefsKeys::SoundVolume, -1); }
  float master() { return ui.device().audio().masterVolume(); }

  UiDevice ui;
};

TEST_P(SoundSetting, TheSliderSetsTheLevelWhereItIsTappedAndFollowsADrag) {
  openSettings();
  ASSERT_NE(ui.find("VolumeSlider"), nullptr);
  ASSERT_TRUE(ui.drawn(ui.find("VolumeSlider")->findChild("Knob")));
  EXPECT_NE(ui.text("Volume"), nullptr);
  EXPECT_NE(ui.text("100%"), nullptr) << "a new device plays at the full level";
  EXPECT_FLOAT_EQ(master(), 1.f);

  press(along(0.25f));
  release(along(0.25f));
  ui.frames(1);
  EXPECT_NEAR(storedLevel(), 25, 1);
  EXPECT_NEAR(master(), 0.25f, 0.01f);
  EXPECT_NE(ui.text(std::to_string(storedLevel()) + "%"), nullptr);

  press(along(0.3f));
  move(along(0.5f));
  move(along(0.8f));
  ui.frames(1);
  EXPECT_NEAR(master(), 0.8f, 0.01f) << "the level follows the finger";
  move(along(1.4f));  // past the end of the track
  release(along(1.4f));
  ui.frames(1);
  EXPECT_EQ(storedLevel(), 100);
  press(along(0.6f));
  release(along(0.6f));
  ui.frames(1);
  EXPECT_NEAR(storedLevel(), 60, 1);
  ui.screenshot("settings_volume_" + std::to_string(GetParam().first));

  // The switch silences without forgetting the level.
  ASSERT_TRUE(ui.tap(*ui.find("SoundsToggle")));
  EXPECT_FLOAT_EQ(master(), 0.f);
  EXPECT_NEAR(storedLevel(), 60, 1);
  ASSERT_TRUE(ui.tap(*ui.find("SoundsToggle")));
  EXPECT_NEAR(master(), 0.6f, 0.01f);

  // The next visit shows the kept level.
  {
    DeviceScope scope(ui.device());
    menu::InitMenuScript::Instance(ui.device())->settingsWindow->setActive(false);
  }
  ui.frames(2);
  ASSERT_TRUE(ui.tap(*ui.find("SettingsButton")));
  ui.play(0.5);
  EXPECT_NEAR(ui.find("VolumeSlider")->get<Slider>()->value(), 0.6f, 0.01f);
}

// Every screen the game can open on, with the sound off and at a low level: not one sound plays
// louder than the setting, the first one included.
TEST_P(SoundSetting, TheStoredSettingHoldsFromTheFirstSoundOfEveryFirstScreen) {
  struct Case {
    const char* screen;
    bool soundsOn;
    int level;
    bool mustPlay;  // the screen plays sounds by itself within a few seconds
  };
  for (const Case c :
       {Case{"GameScene", false, 70, true}, Case{"GameScene", true, 30, true},
        Case{"Ludo", false, 100, true}, Case{"Ludo", true, 45, true},
        Case{"Offline_Menu", false, 100, false}, Case{"LoginSplash", false, 100, false},
        Case{"MenuScene", true, 20, false}}) {
    UiDevice device(9, GetParam().first, GetParam().second);
    Preferences& prefs = device.device().prefs();
    prefs.setInt(PrefsKeys::EnableSounds, c.soundsOn ? 0 : 1);
    prefs.setInt(PrefsKeys::SoundVolume, c.level);
    prefs.setInt(PrefsKeys::GamesPlayed, 1);
    device.open(c.screen);
    device.play(8);
    const float expected = c.soundsOn ? c.level / 100.f : 0.f;
    const auto& played = headless::audioOf(device.device()).played;
    if (c.mustPlay) {
      EXPECT_FALSE(played.empty()) << c.screen;
    }
    for (const auto& p : played)
      EXPECT_NEAR(p.master, expected, 0.001f)
          << c.screen << ": " << p.name << " at " << p.at << " s played at " << p.master;
    EXPECT_NEAR(device.device().audio().masterVolume(), expected, 0.001f) << c.screen;
  }
}

INSTANTIATE_TEST_SUITE_P(Windows, SoundSetting, bothWindowSizes(), windowSizeName);

}  // namespace
}  // namespace zx::uitest
