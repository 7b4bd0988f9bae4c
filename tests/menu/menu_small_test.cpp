// The menu's small pieces: window transitions, the dialog holder, the sparkle, the store tabs
// and the panel that closes on every second tap.
#include <gtest/gtest.h>

#include "game/menu/change_store_tabs_color.h"
#include "game/menu/dialog_gui_controller.h"
#include "game/menu/menu_effect.h"
#include "game/menu/menu_small_helpers.h"
#include "game/menu/window_transition_controller.h"
#include "tests/menu/menu_fixture.h"

namespace zx::testing {
namespace {

// Exercises small components that work by themselves, some inside the opened menu and some on
// objects built for the test. Time is what most of them depend on: the tests advance the runtime
// by parts of a second and look at scale, visibility or colour before and after.
class SmallTest : public MenuTest {};

TEST_F(SmallTest, AWindowGrowsInAndHidesOnlyWhenItsHideTransitionHasPlayed) {
  openMenu();
  menu().openSettings();
  frames(1);
  SceneObject& layer = *menu().settingsWindow;
  SceneObject& panel = *layer.findChild("Panel");
  EXPECT_LT(panel.scale().x, 1.f);
  // The growing is over within 0.3 s. While hiding, the window is still active and already smaller
  // after 0.05 s, and gone by 0.25 s; switching it off at once would cut the transition short.
  runtime.advance(0.3);
  EXPECT_FLOAT_EQ(panel.scale().x, 1.f);
  layer.get<menu::WindowTransitionController>()->HideScreen();
  runtime.advance(0.05);
  EXPECT_TRUE(layer.activeSelf());
  EXPECT_LT(panel.scale().x, 1.f);
  runtime.advance(0.2);
  EXPECT_FALSE(layer.activeSelf());
}

// The first holder stays the instance and is kept across screens. A second one, as a screen loaded
// again would bring, removes its whole object, so lookups cannot change to another holder.
TEST_F(SmallTest, ASecondDialogHolderDestroysItself) {
  auto& first = device.scene().create("Dialogs").add<menu::DialogGUIController>();
  auto& second = device.scene().create("Dialogs2");
  second.add<menu::DialogGUIController>();
  frames(1);
  EXPECT_EQ(menu::DialogGUIController::instance(device), &first);
  EXPECT_EQ(device.scene().find("Dialogs2"), nullptr);
  EXPECT_TRUE(first.object().keptAcrossScreens());
}

TEST_F(SmallTest, TheSparkleAppearsWithinASecondAtASlowRandomPace) {
  openMenu();
  SceneObject* spark = find("Sparkle0");
  ASSERT_NE(spark, nullptr);
  runtime.advance(1.05);
  EXPECT_TRUE(spark->get<Image>()->enabled());
  // The pace is random, so only its range from 0.1 to 0.3 can be checked.
  const float speed = spark->get<Animator>()->speed();
  EXPECT_GE(speed, 0.1f);
  EXPECT_LE(speed, 0.3f);
  EXPECT_EQ(spark->get<Animator>()->currentState(), menu::MenuEffect::State);
}

TEST_F(SmallTest, TheSelectedStoreTabKeepsItsColourAndTheOthersTurnDeepBlue) {
  auto& root = device.scene().create("Store");
  std::vector<Ref<Image>> tabs;
  for (int k = 0; k < 3; ++k) {
    auto& img = root.createChild("Tab" + std::to_string(k)).add<Image>();
    img.tint = Color::rgb(0xFFAA00);
    tabs.push_back(&img);
  }
  auto& store = root.add<menu::ChangeStoreTabsColor>();
  // Given before the first frame, after which the last tab counts as selected and the others are
  // already blue.
  store.tabs = tabs;
  frames(1);
  EXPECT_EQ(tabs[2]->tint, Color::rgb(0xFFAA00));
  EXPECT_EQ(tabs[0]->tint, menu::ChangeStoreTabsColor::OtherColor);
  store.SetSelectectedTab(0);
  // Tab 0 was blue a moment ago, so its first colour must have been remembered from before the
  // repainting.
  EXPECT_EQ(tabs[0]->tint, Color::rgb(0xFFAA00));
  EXPECT_EQ(tabs[2]->tint, (Color{0.f, 51 / 255.f, 120 / 255.f, 1.f}));
}

TEST_F(SmallTest, ThePanelClosesOnEverySecondTap) {
  auto& panel = device.scene().create("HouseAds").add<menu::HouseAdsControllerDisablePanel>();
  std::vector<bool> open;
  for (int k = 0; k < 4; ++k) {
    // Opened anew before each call, so the recorded value shows what this one call did: the first
    // and third leave the panel open, the second and fourth close it.
    panel.object().setActive(true);
    panel.disable();
    open.push_back(panel.object().activeSelf());
  }
  EXPECT_EQ(open, (std::vector<bool>{true, false, true, false}));
}

}  // namespace
}  // namespace zx::testing
