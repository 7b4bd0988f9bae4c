// The headless client's --menu: every name opens its window on the menu, and the report says
// what that window shows.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "apps/zandorix/menu_window.h"
#include "apps/zandorix/options.h"
#include "tests/ui/ui_fixture.h"

namespace zx::uitest {
namespace {

// Checks the menu window option from the command line to the report. Parsing must accept a known
// window name together with the headless flag and refuse anything else. Then, for each name in a
// table, a new device is asked for the window, the menu scene is opened, and the JSON report is
// searched for a text and a button that belong to that window. The request comes before the scene
// exists and is carried out in the frames that follow.
TEST(MenuWindowOption, IsParsedOnlyForKnownWindowsAndOnlyHeadless) {
  std::string error;
  const char* good[] = {"zandorix", "--headless", "--screen", "MenuScene", "--menu", "settings"};
  // The count includes the program name and must match the array's length. The cast is there
  // because the parser takes argv as char**.
  auto o = app::parseOptions(6, const_cast<char**>(good), error);
  ASSERT_TRUE(o) << error;
  EXPECT_EQ(o->menuWindow, "settings");
  const char* unknown[] = {"zandorix", "--headless", "--menu", "cellar"};
  EXPECT_FALSE(app::parseOptions(4, const_cast<char**>(unknown), error));
  EXPECT_NE(error.find("--menu takes"), std::string::npos);
  // A known window name, so the refusal comes from the absent --headless and not from the name.
  const char* windowed[] = {"zandorix", "--menu", "tables"};
  EXPECT_FALSE(app::parseOptions(3, const_cast<char**>(windowed), error));
}

TEST(MenuWindowOption, EveryWindowOpensAndReportsWhatItShows) {
  const struct {
    const char* window;
    const char* text;
    const char* button;
  } cases[] = {
      {"main", "VS COMPUTER", "TablesButton"},
      {"tables", "Choose a table", "TheMillButton"},
      {"vs-computer", "Choose a table", "Table2Small"},
      {"config-2", "Two Players", "PlayButton"},
      {"config-4", "Four Players", "PlayButton"},
      {"quit", "Leave Zandorix?", "QuitNo"},
      {"private", "Private Room", "JoinByCodeButton"},
      {"settings", "Private room invitations", "SwitchUserButton"},
      {"profile", "Win rate", "EditProfileButton"},
      {"edit-profile", "Edit profile", "Avatar_15"},
      {"nickname", "Change name", "ChangeNameButton"},
      {"rate", "Enjoying Zandorix?", "RateButton"},
      {"message", "Zandorix", "OkButton"},
  };
  // Each case has a device of its own, so no window or setting carries over from the case before.
  for (const auto& c : cases) {
    UiDevice ui;
    {
      DeviceScope scope(ui.device());
      app::openMenuWindowWhenReady(ui.device(), c.window);
    }
    ui.open("MenuScene");
    ui.frames(6);
    // Stops the whole loop at the first window that did not open, since its report would have
    // nothing to check.
    ASSERT_TRUE(app::menuWindowOpened(ui.device())) << c.window;
    auto j = nlohmann::json::parse(app::menuWindowReport(ui.device(), c.window));
    EXPECT_TRUE(j["shown"].get<bool>()) << c.window;
    const auto& texts = j["texts"];
    // Looks for an entry equal to the whole text; a longer text that merely contains it does not
    // count.
    EXPECT_NE(std::find(texts.begin(), texts.end(), c.text), texts.end())
        << c.window << " " << texts;
    const auto& buttons = j["buttons"];
    EXPECT_NE(std::find(buttons.begin(), buttons.end(), c.button), buttons.end())
        << c.window << " " << buttons;
    if (std::string(c.window) == "settings") {
      EXPECT_EQ(j["levels"]["VolumeSlider"], 100) << "the sound level, full on a new device";
    }
    if (std::string(c.window) == "vs-computer") {
      // This case opens the same list of tables as "tables", which must offer this button, but
      // against the computer it must be absent.
      EXPECT_EQ(std::find(buttons.begin(), buttons.end(), "TheMillButton"), buttons.end());
    }
  }
}

}  // namespace
}  // namespace zx::uitest
