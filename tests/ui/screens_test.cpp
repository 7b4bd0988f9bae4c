// What each screen shows, read from the draw list of a real off-screen frame: which seats,
// pawns, dice and texts are visible where. The PNGs stay in build/ui-artifacts/.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "engine/sdl/sdl_system.h"
#include "game/match/match_hooks.h"
#include "game/session/game_manager.h"
#include "tests/ui/ui_fixture.h"

namespace zx::uitest {
namespace {

// Opens the real screens on a headless device, plays matches through the pilot and asks the draw
// list what is visible and which widget a point would hit. Positions are in reference units around
// the centre with y up, so the tests judge places by sign and by order. Helpers shared by the
// match tests check the seats, count running timers and compare pawn places with a snapshot taken
// at the start. Match tests run once with one bot and once with three. This helper puts a missing
// item at -1e9, below everything, so comparisons need no null check.
float yOf(const view::DrawItem* it) { return it ? it->center().y : -1e9f; }

TEST(OfflineMenuScreen, ShowsTheModeButtonsInOrderAndEachTapReachesItsOwnButton) {
  UiDevice ui;
  ui.open("Offline_Menu");
  ui.screenshot("offline_menu");
  const char* labels[] = {"2 PLAYERS", "3 PLAYERS", "4 PLAYERS", "PLAY ONLINE"};
  // Higher than anything on the screen, so the first label passes; after that, each label is
  // measured against the one before.
  float above = 1e9f;
  for (const char* label : labels) {
    const view::DrawItem* t = ui.text(label);
    ASSERT_NE(t, nullptr) << label;
    EXPECT_NEAR(t->center().x, 0, 1) << label;
    EXPECT_LT(yOf(t), above) << label << " is below the one before it";
    above = yOf(t);
  }
  EXPECT_NE(ui.text("PASS & PLAY"), nullptr);
  ASSERT_FALSE(ui.images("Title").empty());
  EXPECT_GT(ui.images("Title")[0]->center().y, yOf(ui.text("2 PLAYERS")));
  for (const char* name :
       {"TwoPlayerButton", "ThreePlayerButton", "FourPlayerButton", "OnlineButton", "QuitButton"}) {
    SceneObject* b = ui.find(name);
    ASSERT_NE(b, nullptr) << name;
    // Asks for the topmost widget at the button's centre, so a button covered by another one fails
    // even though it exists.
    EXPECT_EQ(ui.list().widgetAt(b->worldPosition()), b->get<Button>()) << name;
  }
}

TEST(LudoScreen, FourPlayerGameStartsWithEveryPawnInItsYardAndRedToThrow) {
  UiDevice ui;
  ui.open("Offline_Menu");
  ASSERT_TRUE(ui.tap(*ui.find("FourPlayerButton")));
  ui.frames(3);
  ASSERT_EQ(ui.device().screens().current(), "Ludo");
  ui.screenshot("ludo_start_4p");
  // Red plays from the bottom left, blue top left, green top right, yellow bottom right.
  const struct {
    const char* colour;
    // The signs of the yard's corner. Multiplying by them makes every yard look top right: red at
    // x = -300 gives 300, which passes the check for more than 200.
    float sx, sy;
  } yards[] = {{"Red", -1, -1}, {"Blue", -1, 1}, {"Green", 1, 1}, {"Yellow", 1, -1}};
  int pawns = 0;
  for (const auto& y : yards)
    for (const char* n : {"I", "II", "III", "IV"}) {
      SceneObject* pawn = ui.find(std::string(y.colour) + "Player" + n);
      ASSERT_TRUE(ui.drawn(pawn)) << y.colour << n;
      const Vec2 p = pawn->worldPosition();
      EXPECT_GT(p.x * y.sx, 200) << y.colour << n;
      EXPECT_GT(p.y * y.sy, 200) << y.colour << n;
      // Before the first throw no pawn has a move, so none takes a tap.
      EXPECT_FALSE(pawn->get<Button>()->canBePressed()) << "pawns wait for the die";
      ++pawns;
    }
  EXPECT_EQ(pawns, 16);
  EXPECT_TRUE(ui.drawn(ui.find("FrameRed")));
  for (const char* f : {"FrameGreen", "FrameBlue", "FrameYellow", "RedScreen", "GreenScreen",
                        "ConfirmScreen", "GameCompletedScreen"})
    EXPECT_FALSE(ui.drawn(ui.find(f))) << f;
  SceneObject* die = ui.find("DiceRoll");
  ASSERT_TRUE(ui.drawn(die));
  EXPECT_LT(die->worldPosition().x, 0);
  EXPECT_LT(die->worldPosition().y, -520) << "red's die waits below the board";
  // Being drawn is not enough: the die must also be what a tap at that place reaches.
  EXPECT_EQ(ui.list().widgetAt(die->worldPosition()), die->get<Button>());
}

// Seats: 0 bottom left (the local player), 1 top left, 2 top right, 3 bottom right.
void expectSeats(UiDevice& ui, const std::set<int>& used) {
  for (int s = 0; s < 4; ++s) {
    const bool on = used.count(s) > 0;
    SceneObject* avatar = ui.find("Player" + std::to_string(s));
    ASSERT_NE(avatar, nullptr);
    // The avatar object exists for an empty seat too; whether its frame is drawn tells if the seat
    // is in use.
    EXPECT_EQ(ui.drawn(avatar->findChild("Frame")), on) << "avatar of seat " << s;
    int pawns = 0;
    for (int k = 0; k < 4; ++k)
      pawns += ui.drawn(ui.find("Pawn" + std::to_string(s) + std::to_string(k))) ? 1 : 0;
    EXPECT_EQ(pawns, on ? 4 : 0) << "pawns of seat " << s;
    if (on) {
      // Places are checked for used seats alone, as there the avatar is on the screen.
      const Vec2 at = avatar->worldPosition();
      // The left side must belong to seats 0 and 1 and to no others, so both truth values are
      // compared; the bottom works the same way with seats 0 and 3.
      EXPECT_EQ(at.x < 0, s == 0 || s == 1) << s;
      EXPECT_EQ(at.y < 0, s == 0 || s == 3) << s;
    }
  }
  const view::DrawItem* me = ui.text("You");
  ASSERT_NE(me, nullptr) << "the local player's name";
  EXPECT_LT(me->center().x, 0);
  EXPECT_LT(me->center().y, 0);
}

// Looks at all four seats, so a ring left running on an empty seat is counted as well.
int timersDrawn(UiDevice& ui) {
  int n = 0;
  for (int s = 0; s < 4; ++s)
    n += ui.drawn(ui.find("Player" + std::to_string(s))->findChild("Timer")) ? 1 : 0;
  return n;
}

// start must come from pawnPlaces, which lists seat by seat with four pawns each: pawn 3 of seat 2
// is entry 11. All sixteen pawns have to exist, even those of empty seats. A shift of up to one
// unit does not count as a move.
int pawnsOutOfYard(UiDevice& ui, const std::vector<Vec2>& start) {
  int moved = 0;
  for (int s = 0; s < 4; ++s)
    for (int k = 0; k < 4; ++k)
      if (distance(ui.find("Pawn" + std::to_string(s) + std::to_string(k))->worldPosition(),
                   start[s * 4 + k]) > 1)
        ++moved;
  return moved;
}

// The order of these loops is the index that pawnsOutOfYard uses, so the two have to change
// together.
std::vector<Vec2> pawnPlaces(UiDevice& ui) {
  std::vector<Vec2> out;
  for (int s = 0; s < 4; ++s)
    for (int k = 0; k < 4; ++k)
      out.push_back(ui.find("Pawn" + std::to_string(s) + std::to_string(k))->worldPosition());
  return out;
}

class MatchScreen : public ::testing::TestWithParam<int> {};

TEST_P(MatchScreen, MidGameShowsTheSeatsInUseTheirPawnsDiceAndOneTurnTimer) {
  const int bots = GetParam();
  UiDevice ui;
  ui.open("GameScene", bots);
  // Taken before any play, while the pawns still stand where the match puts them.
  const auto start = pawnPlaces(ui);
  ui.playUntil([&] { return pawnsOutOfYard(ui, start) >= 2; }, 240);
  ui.play(2);
  ui.screenshot(bots == 1 ? "match_2p_midgame" : "match_4p_midgame");
  // One is enough here although the wait was for two, because a pawn may be sent home during the
  // play in between.
  EXPECT_GE(pawnsOutOfYard(ui, start), 1) << "the match moved on";
  EXPECT_GT(ui.pilot().taps(), 0);
  EXPECT_EQ(ui.pilot().misses(), 0) << "every tap on the die or a pawn reached it";
  // Two players sit in opposite corners, so seats 1 and 3 stay empty.
  const std::set<int> seats = bots == 1 ? std::set<int>{0, 2} : std::set<int>{0, 1, 2, 3};
  expectSeats(ui, seats);
  for (int s = 0; s < 4; ++s) {
    SceneObject* dice = ui.find("Dice" + std::to_string(s));
    // The dice objects exist for all four seats, and those of empty seats must stay hidden.
    EXPECT_EQ(ui.drawn(dice->findChild("Background")), seats.count(s) > 0) << "die of seat " << s;
  }
  EXPECT_EQ(timersDrawn(ui), 1) << "only the current player's ring runs";
  EXPECT_TRUE(ui.drawn(ui.find("LudoBoard")));
}

// The parameter is the number of bots: one for a two-player table, three for four.
std::string tableName(const ::testing::TestParamInfo<int>& info) {
  return info.param == 1 ? "TwoPlayers" : "FourPlayers";
}

INSTANTIATE_TEST_SUITE_P(TwoAndFourPlayers, MatchScreen, ::testing::Values(1, 3), tableName);

class ResultsWindow : public ::testing::TestWithParam<int> {};

TEST_P(ResultsWindow, ListsEveryPlayerWithPlacesAndAnExitThatLeaves) {
  const int bots = GetParam();
  UiDevice ui(11);
  ui.open("GameScene", bots);
  SceneObject* window = ui.find("Window");
  ASSERT_NE(window, nullptr);
  // The window is part of the scene from the start but inactive; it becoming active is the sign
  // that the match is over.
  ASSERT_TRUE(ui.playUntil([&] { return window->activeInHierarchy(); }, 8000)) << "the match ends";
  ui.play(1);
  ui.screenshot(bots == 1 ? "match_2p_results" : "match_4p_results");
  int rows = 0;
  for (int r = 0; r < 4; ++r) {
    SceneObject* row = window->findChild("Row" + std::to_string(r));
    const bool shown = ui.drawn(row);
    // Rows beyond the number of players exist but are hidden, and their contents are not looked
    // at.
    if (!shown) continue;
    ++rows;
    const Text* name = row->findChild("Name")->get<Text>();
    EXPECT_FALSE(name->text.empty()) << "row " << r;
    EXPECT_TRUE(ui.drawn(row->findChild("Avatar"))) << "row " << r;
  }
  // The local player plus the bots: 2 rows with one bot, 4 with three.
  EXPECT_EQ(rows, bots + 1);
  // y grows upwards, so first place has the larger value.
  const float firstY = window->findChild("Row0")->worldPosition().y;
  EXPECT_GT(firstY, window->findChild("Row1")->worldPosition().y) << "first place on top";
  SceneObject* exit = window->findChild("ExitResults");
  ASSERT_TRUE(ui.drawn(exit));
  EXPECT_EQ(ui.list().widgetAt(exit->worldPosition()), exit->get<Button>());
  // Nothing of the board behind the window answers a tap any more.
  for (int k = 0; k < 4; ++k) {
    // These are the local player's pawns, the ones that take taps during the match.
    SceneObject* pawn = ui.find("Pawn0" + std::to_string(k));
    Component* hit = ui.list().widgetAt(pawn->worldPosition());
    EXPECT_NE(hit, pawn->get<Button>()) << "pawn " << k << " under the results window";
  }
  // The tap goes through the same route as a player's, and the frames after it let the change of
  // scene happen.
  ASSERT_TRUE(ui.tap(*exit));
  ui.frames(3);
  EXPECT_EQ(ui.device().screens().current(), "MenuScene");
}

INSTANTIATE_TEST_SUITE_P(TwoAndFourPlayers, ResultsWindow, ::testing::Values(1, 3), tableName);

TEST(MatchScreen, TheShareButtonsScreenshotIsARealPictureOfTheScreen) {
  UiDevice ui;
  ui.open("GameScene", 3);
  ui.play(2);
  const auto folder = std::filesystem::temp_directory_path() / "zx-share-test";
  std::filesystem::create_directories(folder);
  {
    DeviceScope scope(ui.device());
    // Has to be set before the tap, as the path of the screenshot is made from it.
    MatchHooks::instance().dataFolder = folder.string();
  }
  ASSERT_TRUE(ui.tap(*ui.find("ShareButton")));
  ASSERT_EQ(headless::systemOf(ui.device()).screenshots.size(), 1u);
  const std::string path = headless::systemOf(ui.device()).screenshots[0];
  EXPECT_EQ(std::filesystem::path(path).parent_path(), folder)
      << "in the data folder, not where the game started";
  // A bare name is looked up in the working directory, where a path made without the data folder
  // would have landed.
  EXPECT_FALSE(std::filesystem::exists("screenshot.png"));
  ui.frames(1);
  EXPECT_NE(ui.text("Screenshot saved to " + path), nullptr)
      << "with no share sheet the player learns where";
  // Read back from the disk, so the checks below are about the saved file and not a picture in
  // memory.
  const PictureRef shot = sdl::loadPictureFile(path);
  ASSERT_NE(shot, nullptr);
  EXPECT_EQ(shot->width(), 1080);
  EXPECT_EQ(shot->height(), 1920);
  // The board is in the middle of it: light squares, not the dark letterbox colour.
  const uint32_t p = shot->pixels()[static_cast<size_t>(960 + 240) * 1080 + 540 + 60] >> 8;
  // The three channels add up to at most 765, so more than 600 means a light colour.
  EXPECT_GT(((p >> 16) & 0xff) + ((p >> 8) & 0xff) + (p & 0xff), 600u) << std::hex << p;
  std::set<uint32_t> colours(shot->pixels().begin(), shot->pixels().end());
  // A blank or flat picture has a handful of colours; a rendered board with smooth edges and
  // pictures has many more.
  EXPECT_GT(colours.size(), 500u);
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace zx::uitest
