// What a player tells apart at a glance on the match screen, at the smallest and the reference
// window: the computer's seats (a name of their own and a mark), what each prize figure is, and
// which choice of the leave question is the warning one.
#include <gtest/gtest.h>

#include "game/match/game_gui_controller.h"
#include "game/match/player_avatar_controller.h"
#include "game/scenes/art/art.h"
#include "game/scenes/art/art_sets.h"
#include "game/session/game_manager.h"
#include "game/session/player_object.h"
#include "tests/ui/ui_fixture.h"
#include "tests/ui/window_sizes.h"

namespace zx::uitest {
namespace {

class TellApart : public ::testing::TestWithParam<std::pair<int, int>> {
 protected:
  TellApart() : ui(7, GetParam().first, GetParam().second) {}
  UiDevice ui;
};

TEST_P(TellApart, BotsCarryAMarkAndANameNoPlayerHas) {
  ui.open("GameScene", 3);
  ui.frames(2);
  ui.screenshot("tell_apart_" + std::to_string(GetParam().first));
  DeviceScope scope(ui.device());
  auto& gui = *ui.find("GameGUI")->get<GameGUIController>();
  int bots = 0;
  for (size_t i = 0; i < gui.playerObjects.size(); ++i) {
    const auto& p = *gui.playerObjects[i];
    auto* av = gui.avatarOf(static_cast<int>(i));
    ASSERT_NE(av, nullptr);
    EXPECT_EQ(ui.drawn(av->BotMark), p.isBot) << p.id;
    if (!p.isBot) continue;
    ++bots;
    EXPECT_NE(p.name.rfind("Guest", 0), 0u) << p.name << " looks like a guest";
    EXPECT_NE(ui.text(p.name), nullptr) << p.name;
  }
  EXPECT_EQ(bots, 3);
  EXPECT_NE(ui.text("BOT"), nullptr);
}

// Opened without a server the board plays for no coins: the prize figure says so, and there is
// no second one.
TEST_P(TellApart, ThePrizeFigureOfAMatchWithoutAServerSaysItIsForFun) {
  ui.open("GameScene", 3);
  ui.frames(2);
  EXPECT_NE(ui.text("1st prize"), nullptr);
  EXPECT_NE(ui.text(GameGUIController::kNoCoinsPrizeText), nullptr);
  EXPECT_EQ(ui.text("2nd prize"), nullptr);
}

TEST_P(TellApart, LeavingIsTheWarningChoiceAndStayingTheSafeOne) {
  ui.open("GameScene", 3);
  DeviceScope scope(ui.device());
  auto pictureOf = [&](const char* name) { return ui.find(name)->get<Image>()->picture.get(); };
  EXPECT_EQ(pictureOf("LeaveYes"), art::picture("button_no").get());
  EXPECT_EQ(pictureOf("LeaveNo"), art::picture("button_yes").get());
}

// The board opened straight from the command line plays the menu's smallest table, for no coins
// without a server, and its bots never show the last built-in picture.
TEST_P(TellApart, TheBoardOpenedDirectlyPlaysTheSmallestStakeWithBotPictures) {
  for (uint64_t seed = 1; seed <= 12; ++seed) {
    UiDevice board(seed, GetParam().first, GetParam().second);
    board.open("GameScene", 3);
    DeviceScope scope(board.device());
    auto& gui = *board.find("GameGUI")->get<GameGUIController>();
    EXPECT_EQ(GameManager::Instance().payoutCoins, 500);
    EXPECT_EQ(gui.firstPlacePrize, 0) << "four players at 500, for nothing";
    const PictureRef last = art::picture(art::avatarName(art::kAvatarCount - 1));
    for (const auto& p : gui.playerObjects) {
      if (p->isBot) {
        EXPECT_NE(p->avatar.get(), last.get()) << "seed " << seed;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Windows, TellApart, bothWindowSizes(), windowSizeName);

}  // namespace
}  // namespace zx::uitest
