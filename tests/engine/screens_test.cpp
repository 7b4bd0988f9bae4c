/*
 * Checks when a screen change takes effect and what it leaves in the scene. The fixture registers
 * two builders; each notes its name in built and creates a root object, so built shows which
 * builders ran and the scene shows what is alive. load() only asks for a screen: the builder runs,
 * and current() changes, during a later frame().
 */
#include "engine_fixture.h"

namespace zx::test {
namespace {

class ScreensTest : public EngineTest {
 protected:
  ScreensTest() {
    device.screens().registerScreen("Menu", [this](Device& d) {
      built.push_back("Menu");
      d.scene().create("MenuRoot").add<Recorder>(log, "menu");
    });
    device.screens().registerScreen("Game", [this](Device& d) {
      built.push_back("Game");
      d.scene().create("GameRoot");
    });
  }
  std::vector<std::string> built;
};

TEST_F(ScreensTest, LoadWaitsForTheScreenStep) {
  device.screens().load("Menu");
  EXPECT_TRUE(built.empty());
  EXPECT_EQ(device.screens().current(), "");
  frame();
  EXPECT_EQ(built, (std::vector<std::string>{"Menu"}));
  EXPECT_EQ(device.screens().current(), "Menu");
  ASSERT_NE(device.scene().find("MenuRoot"), nullptr);
}

TEST_F(ScreensTest, OldScreenGoesSurvivorsStay) {
  device.screens().load("Menu");
  frame();
  auto& keeper = make("Session");
  // Keeping the root is enough: its child is not marked, yet Session/Child is found after the
  // load.
  keeper.keepAcrossScreens();
  make("Child", &keeper).add<Recorder>(log, "kept");
  device.screens().load("Game");
  frame();
  EXPECT_EQ(device.scene().find("MenuRoot"), nullptr);
  EXPECT_NE(device.scene().find("GameRoot"), nullptr);
  EXPECT_EQ(device.scene().find("Session/Child"), keeper.findChild("Child"));
  // The two roots are GameRoot and Session.
  EXPECT_EQ(device.scene().rootCount(), 2u);
  // The menu's component saw its end; the survivor saw nothing of the load.
  EXPECT_EQ(log, (Log{"menu:create", "menu:enable", "kept:create", "kept:enable", "menu:start",
                      "kept:start", "menu:disable", "menu:destroy"}));
}

TEST_F(ScreensTest, UnknownScreenIsIgnored) {
  device.screens().load("Menu");
  frame();
  device.screens().load("Nowhere");
  frame();
  EXPECT_EQ(device.screens().current(), "Menu");
  EXPECT_NE(device.scene().find("MenuRoot"), nullptr);
}

TEST_F(ScreensTest, LoadFromBuilderRunsNextFrame) {
  // This builder asks for a load while its own is still running. The request waits for the
  // following frame, so Splash is current for one frame.
  device.screens().registerScreen("Splash", [](Device& d) { d.screens().load("Game"); });
  device.screens().load("Splash");
  frame();
  EXPECT_EQ(device.screens().current(), "Splash");
  frame();
  EXPECT_EQ(device.screens().current(), "Game");
}

}  // namespace
}  // namespace zx::test
