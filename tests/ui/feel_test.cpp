// What a first-time player sees besides the rules, read from real off-screen frames: pawns that
// share a square, whose turn it is, notices, the end of a game, seats that look apart, the
// results window in its panel, tap targets at the smallest window. The PNGs stay in
// build/ui-artifacts/.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "engine/view/view_mapping.h"
#include "game/config/coin_text.h"
#include "game/match/game_dice_controller.h"
#include "game/match/game_finish_window_controller.h"
#include "game/match/game_gui_controller.h"
#include "game/match/ludo_game_controller.h"
#include "game/match/ludo_pawn_controller.h"
#include "game/match/player_avatar_controller.h"
#include "game/offline/game_script.h"
#include "game/offline/pawn_tracker.h"
#include "game/scenes/art/motion.h"
#include "game/session/game_manager.h"
#include "tests/ui/ui_fixture.h"

namespace zx::uitest {
namespace {

// Plays whole matches in virtual time and judges the frames by geometry, text and colour. The
// helpers turn entries of the draw and hit lists into boxes in reference units, and the tests
// compare those boxes for overlap, margin and size. Time advances in two ways: waitFor lets it
// pass with nobody acting for the local player, as the notices need, while playUntil plays on to
// the end of a game. After a direct change to the scene the lists must be refreshed before they
// are read.
struct Box {
  // An empty box is inside out, so the first point added sets all four sides: after (10, 20) left
  // and right are 10, bottom and top 20.
  float left = 1e9f, bottom = 1e9f, right = -1e9f, top = -1e9f;
  void add(Vec2 p) {
    left = std::min(left, p.x), right = std::max(right, p.x);
    bottom = std::min(bottom, p.y), top = std::max(top, p.y);
  }
  // Strict comparisons: boxes that share an edge are apart, and an empty box overlaps nothing.
  bool overlaps(const Box& o) const {
    return left < o.right && o.left < right && bottom < o.top && o.bottom < top;
  }
  // A positive margin demands a gap on every side: in a box from 0 to 100 with margin 20, the
  // inner one must lie between 20 and 80.
  bool inside(const Box& o, float margin) const {
    return left >= o.left + margin && right <= o.right - margin && bottom >= o.bottom + margin &&
           top <= o.top - margin;
  }
  float width() const { return right - left; }
  float height() const { return top - bottom; }
};
std::ostream& operator<<(std::ostream& os, const Box& b) {
  return os << "[" << b.left << ", " << b.bottom << " .. " << b.right << ", " << b.top << "]";
}
// All four corners are added, so a turned rectangle gets the upright box that encloses it.
Box boxOf(const view::Affine& world, Vec2 size) {
  Box b;
  for (float sx : {-0.5f, 0.5f})
    for (float sy : {-0.5f, 0.5f}) b.add(world.apply({size.x * sx, size.y * sy}));
  return b;
}
Box boxOf(const view::DrawItem& it) { return boxOf(it.world, it.size); }
// Finds the object's first item that is not text, or null when there is none. The result points
// into the draw list, so use it before the list is rebuilt.
const view::DrawItem* itemOf(const UiDevice& ui, const SceneObject* o) {
  for (const auto& it : ui.list().items())
    if (it.object == o && it.kind != view::DrawItem::Kind::Text) return &it;
  return nullptr;
}
// An object counts as being under itself, which lets callers exclude a plate together with its
// children.
bool isUnder(const SceneObject* o, const SceneObject* ancestor) {
  for (; o; o = o->parent())
    if (o == ancestor) return true;
  return false;
}

// This and the next helper dereference what they find, so the match scene must be open.
GameGUIController& gui(UiDevice& ui) { return *ui.find("GameGUI")->get<GameGUIController>(); }
LudoGameController& ludo(UiDevice& ui) {
  return *ui.find("GameSpecific")->get<LudoGameController>();
}

// Frames without the autopilot until `done`, at most `seconds` of virtual time.
bool waitFor(UiDevice& ui, const std::function<bool()>& done, double seconds) {
  // The condition is tested before each frame and once more after the last, so a change made by
  // the final frame still counts. Two seconds are about 60 frames.
  for (double t = 0; t < seconds; t += 1.0 / 30) {
    if (done()) return true;
    ui.frames(1);
  }
  return done();
}
// True when the table is ready and the first die's button accepts a press; a die without a button
// gives false.
bool myThrowDue(UiDevice& ui) {
  auto* b = ludo(ui).dice[0]->button;
  return gui(ui).AllPlayersReady && b && b->canBePressed();
}

TEST(CrowdedSquare, ThreePawnsShowOneCountAndEveryMovablePawnTakesItsOwnTap) {
  UiDevice ui;
  ui.open("GameScene", 3);
  DeviceScope scope(ui.device());
  auto& l = ludo(ui);
  auto& board = l.board();
  const int route = 8;
  const int square = board.squareOf(0, route);
  // Routes are counted separately for each seat, so the shared square has another number on seat
  // 1's route. The search tries 0 to 50 and stops at the first match; -1 means there is none.
  int otherRoute = -1;
  for (int r = 0; r < 51 && otherRoute < 0; ++r)
    if (board.squareOf(1, r) == square) otherRoute = r;
  ASSERT_GE(otherRoute, 0);
  const std::vector<LudoPawnController*> three{l.Pawns[0][0], l.Pawns[0][1], l.Pawns[1][0]};
  board.place(rules::pawnCode(0, 0), route);
  board.place(rules::pawnCode(0, 1), route);
  board.place(rules::pawnCode(1, 0), otherRoute);
  // Confirms that the rules' board holds three pawns there before anything drawn is judged.
  ASSERT_EQ(board.square(square).count, 3);
  // Called on one pawn with the square's number; the checks below expect the result to hold for
  // all three.
  three[0]->RepositionPawns(square);
  ui.refresh();
  ui.screenshot("square_three_pawns");
  // Reads the draw state at the moment of the call, so refresh before calling it.
  auto badgesShown = [&] {
    std::vector<LudoPawnController*> out;
    for (auto* p : three)
      if (ui.drawn(p->countBadge)) out.push_back(p);
    return out;
  };
  ASSERT_EQ(badgesShown().size(), 1u) << "one number for the square, not one per pawn";
  EXPECT_EQ(badgesShown()[0]->countText->text, "3");
  EXPECT_NE(ui.text("3"), nullptr);
  // The local player's pawns may move in turn: each, once highlighted, is the one a tap reaches.
  GameManager::Instance().currentPlayer = gui(ui).playerObjects[gui(ui).myIndex];
  // The first pawn comes round again at the end, to show that the top place and the number can
  // return to a pawn that had lost them.
  for (auto* p : {three[0], three[1], three[0]}) {
    // The earlier highlight is cleared first, so that one pawn at a time is the highlighted one.
    l.Unhighlight();
    p->Highlight(true);
    // The count moves to the new top pawn before the draw list is rebuilt; the other way round,
    // the checks would read the old badge.
    l.refreshCount(square);
    ui.refresh();
    // The pawns stand close together, so the hit test at this pawn's own centre must find its
    // button and not a neighbour's.
    EXPECT_EQ(ui.list().widgetAt(p->object().worldPosition()), p->button) << p->object().name();
    ASSERT_EQ(badgesShown().size(), 1u);
    EXPECT_EQ(badgesShown()[0], p) << "the number rides on the pawn drawn on top";
  }
}

// The banner and the notices sit where nothing is tapped.
void expectCoversNoTapTarget(const UiDevice& ui, const SceneObject* plate) {
  const view::DrawItem* it = itemOf(ui, plate);
  ASSERT_NE(it, nullptr) << plate->name();
  const Box box = boxOf(*it);
  for (const auto& hit : ui.list().hits()) {
    // Areas without a widget take no tap, and whatever belongs to the plate itself may lie on it.
    if (!hit.widget || isUnder(hit.object, plate)) continue;
    EXPECT_FALSE(box.overlaps(boxOf(hit.world, hit.size)))
        << plate->name() << " " << box << " covers " << hit.object->name();
  }
}

TEST(TurnBanner, SaysWhoseTurnItIsInTheirColourAndCoversNothingTapped) {
  UiDevice ui;
  ui.open("GameScene", 3);
  ASSERT_TRUE(waitFor(
      ui, [&] { return gui(ui).AllPlayersReady; }, 2));
  ui.frames(1);
  ui.screenshot("turn_banner");
  auto& g = gui(ui);
  // A copy, because the controller's index changes when the turn passes and the wait below
  // compares against the old value.
  const int current = g.currentPlayerIndex;
  const std::string expected =
      g.isLocal(current) ? "Your turn" : g.playerObjects[current]->name + "'s turn";
  const view::DrawItem* banner = ui.text(expected);
  ASSERT_NE(banner, nullptr) << expected;
  // The player's index is converted to a seat first, since the colour belongs to the seat.
  EXPECT_EQ(banner->color, g.seatColour(g.seatOfPlayer(current)));
  expectCoversNoTapTarget(ui, ui.find("TurnBanner"));
  // The next turn rewrites it.
  ASSERT_TRUE(waitFor(
      ui, [&] { return g.currentPlayerIndex != current; }, 60));
  ui.frames(1);
  EXPECT_EQ(ui.text(expected), nullptr);
}

TEST(Notices, ATurnWithNothingToMoveSaysSoAndPasses) {
  UiDevice ui;
  ui.open("GameScene", 3);
  // Other players may come first, so up to two minutes of virtual time are allowed.
  ASSERT_TRUE(waitFor(
      ui, [&] { return myThrowDue(ui); }, 120));
  {
    DeviceScope scope(ui.device());
    // A throw of 3 brings no pawn out of the yard, so the player is left without a move.
    ASSERT_TRUE(ludo(ui).throwLocal(3)) << "every pawn is still in its yard";
  }
  const std::string text = "You have no move: the turn passes";
  ASSERT_TRUE(waitFor(
      ui, [&] { return ui.text(text) != nullptr; }, 2));
  ui.screenshot("notice_no_move");
  expectCoversNoTapTarget(ui, ui.find("Notice"));
  // The notice must not hold up the game: the turn has to leave the local player within two
  // seconds.
  ASSERT_TRUE(waitFor(
      ui, [&] { return !gui(ui).isLocal(gui(ui).currentPlayerIndex); }, 2));
  ASSERT_TRUE(waitFor(
      ui, [&] { return ui.text(text) == nullptr; }, 3))
      << "a notice goes by itself";
}

TEST(Notices, TheTimerRunningOutSaysTimesUp) {
  UiDevice ui;
  ui.open("GameScene", 3);
  ASSERT_TRUE(waitFor(
      ui, [&] { return myThrowDue(ui); }, 120));
  const std::string text = "Time's up: the turn passes";
  // Nobody throws while waitFor runs, so the turn's timer can run out; 40 s leaves room for it.
  ASSERT_TRUE(waitFor(
      ui, [&] { return ui.text(text) != nullptr; }, 40));
  ui.screenshot("notice_times_up");
  EXPECT_FALSE(gui(ui).isLocal(gui(ui).currentPlayerIndex)) << "the turn went on";
}

TEST(PassAndPlayEnd, ShowsWhoWonAndThePlacesAboveTheQuestion) {
  UiDevice ui;
  ui.open("Offline_Menu");
  ASSERT_TRUE(ui.tap(*ui.find("ThreePlayerButton")));
  ui.frames(3);
  // Found while still hidden, then polled until the game's end activates it.
  SceneObject* dialog = ui.find("GameCompletedScreen");
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(ui.playUntil([&] { return dialog->activeInHierarchy(); }, 6000)) << "the game ends";
  ui.frames(2);
  ui.screenshot("ludo_end_places");
  auto& game = *ui.find("GameController")->get<offline::GameScript>();
  // The last player is not in the list, because the game stops once one is left. That is why the
  // third line is checked below without a name.
  ASSERT_EQ(game.finishOrder.size(), 2u) << "three players: the game ends with the second";
  const std::string winner = offline::GameScript::colourName(game.finishOrder[0]);
  const std::string second = offline::GameScript::colourName(game.finishOrder[1]);
  SceneObject* places = dialog->findChild("Places");
  ASSERT_TRUE(ui.drawn(places));
  const std::string& text = game.placesText->text;
  // Searching backwards from position 0 can match at the start alone, so this tests that the text
  // begins with the winner.
  EXPECT_EQ(text.rfind(winner + " wins!", 0), 0u) << text;
  EXPECT_NE(text.find("1st  " + winner), std::string::npos) << text;
  EXPECT_NE(text.find("2nd  " + second), std::string::npos) << text;
  EXPECT_NE(text.find("3rd  "), std::string::npos) << text;
  const Box placesBox = boxOf(*itemOf(ui, places));
  const Box panel = boxOf(*itemOf(ui, dialog->findChild("Panel")));
  // The lower edge of the places must be level with the panel's top or higher.
  EXPECT_GE(placesBox.bottom, panel.top) << "the places stand above the question";
  EXPECT_NE(ui.text("Game over!\nPlay again?"), nullptr) << "the question itself is unchanged";
}

// No two seats of one table show the same picture, for several tables.
TEST(SeatPictures, NoTwoSeatsOfATableShareAnAvatar) {
  // Each seed gets its own device, so one lucky draw of pictures cannot make the test pass.
  for (uint64_t seed : {1, 2, 3, 4, 5, 6, 7, 8}) {
    UiDevice ui(seed);
    ui.open("GameScene", 3);
    // Holds the addresses of the pictures, so two seats with the same picture count once: four
    // seats with one repeat leave three entries.
    std::set<const Picture*> shown;
    int seats = 0;
    for (int s = 0; s < 4; ++s) {
      auto* av = ui.find("Player" + std::to_string(s))->get<PlayerAvatarController>();
      // A seat without a drawn picture is passed over here and then shows up as a wrong seat count
      // below.
      if (!ui.drawn(&av->Avatar->object())) continue;
      ++seats;
      shown.insert(av->Avatar->picture.get());
    }
    EXPECT_EQ(seats, 4) << "seed " << seed;
    EXPECT_EQ(shown.size(), 4u) << "seed " << seed;
  }
}

// The ASSERT inside ends this helper alone; the calling test goes on after a failure.
void playToResults(UiDevice& ui) {
  ui.open("GameScene", 1);
  SceneObject* window = ui.find("Window");
  ASSERT_TRUE(ui.playUntil([&] { return window->activeInHierarchy(); }, 8000)) << "the match ends";
  // Half a second more lets the window settle before its positions are read.
  ui.play(0.5);
}

TEST(ResultsPanel, EverythingOnItStaysInsideItsBorderAndClearOfTheSeats) {
  UiDevice ui(11);
  playToResults(ui);
  ui.screenshot("results_1080x1920");
  {
    // A second renderer draws the same finished scene at the smallest size, for the picture; the
    // measurements below use ui's own list.
    sdl::OffscreenRenderer small(view::kSmallestWindowWidth, view::kSmallestWindowHeight);
    small.render(ui.device().scene());
    ASSERT_TRUE(small.savePng("ui-artifacts/results_smallest.png"));
  }
  SceneObject* window = ui.find("Window");
  const Box panel = boxOf(*itemOf(ui, window));
  int checked = 0;
  for (const auto& it : ui.list().items()) {
    // The window is the panel being measured against, so it is left out and its contents are kept.
    if (it.object == window || !isUnder(it.object, window)) continue;
    // The 20 units keep the contents off the panel's border as well as inside its edge.
    EXPECT_TRUE(boxOf(it).inside(panel, 20))
        << it.object->name() << " " << boxOf(it) << " in " << panel;
    ++checked;
  }
  EXPECT_GT(checked, 10);
  for (int s = 0; s < 4; ++s) {
    const view::DrawItem* frame =
        itemOf(ui, ui.find("Player" + std::to_string(s))->findChild("Frame"));
    // With two players some seats may have no drawn frame, and those have nothing to compare.
    if (frame) {
      EXPECT_FALSE(boxOf(*frame).overlaps(panel)) << "seat " << s;
    }
  }
  auto& fw = *ui.find("GameFinishWindow")->get<GameFinishWindowController>();
  EXPECT_FALSE(fw.title->text.empty());
  EXPECT_NE(ui.text(fw.title->text), nullptr) << "the banner has its title";
  EXPECT_NE(ui.text("1st prize"), nullptr);
  EXPECT_FALSE(ui.drawn(window->findChild("Prize1"))) << "two players: no second prize";
  EXPECT_NEAR(window->findChild("Prize0")->position().x, 0, 0.5f)
      << "the lone prize stands in the middle";
  // The amount is compared in its formatted form, as the player reads it.
  EXPECT_EQ(fw.prizeText[0]->text, coinText(gui(ui).firstPlacePrize));
}

// Platform guidance for a finger: 48 pixels each way (at the baseline density). Pawns are
// bounded by the board's squares and are left to the crowded-square test.
TEST(TapTargets, ControlsAreAtLeastAFingerWideInTheSmallestWindow) {
  const float minPixels = 48;
  // Pixels for each reference unit. At a scale of 0.5, a control would have to be 96 units wide to
  // reach 48 pixels.
  const float scale =
      view::ViewMapping(view::kSmallestWindowWidth, view::kSmallestWindowHeight).scale();
  auto check = [&](UiDevice& ui, const std::string& screen) {
    std::set<const SceneObject*> seen;
    int buttons = 0;
    for (const auto& hit : ui.list().hits()) {
      // The insertion comes last, so an area that is not the widget's own does not mark the object
      // as seen, and a second area of the same object is skipped.
      if (!hit.widget || hit.object != &hit.widget->object() || !seen.insert(hit.object).second)
        continue;
      const std::string& name = hit.object->name();
      if (hit.object->get<LudoPawnController>() || hit.object->get<offline::PawnTracker>())
        continue;
      ++buttons;
      const Box b = boxOf(hit.world, hit.size);
      EXPECT_GE(b.width() * scale, minPixels) << screen << ": " << name;
      EXPECT_GE(b.height() * scale, minPixels) << screen << ": " << name;
    }
    // Guards against a screen with no measured control passing unnoticed.
    EXPECT_GT(buttons, 0) << screen;
  };
  {
    UiDevice ui;
    ui.open("Offline_Menu");
    check(ui, "Offline_Menu");
    ASSERT_TRUE(ui.tap(*ui.find("FourPlayerButton")));
    ui.frames(3);
    check(ui, "Ludo");
  }
  {
    UiDevice ui;
    ui.open("GameScene", 3);
    // The windows that open over the board bring their own buttons.
    DeviceScope scope(ui.device());
    // Switched on by hand so that this button is in the hit list and gets measured too.
    gui(ui).TIPButtonObject->setActive(true);
    ui.refresh();
    check(ui, "GameScene");
    // Opens the information of the next player round the table; the remainder wraps index 3 back
    // to 0.
    gui(ui).ButtonClick(gui(ui).playerObjects[(gui(ui).myIndex + 1) % 4]->id);
    ui.refresh();
    check(ui, "GameScene, player information");
    // Works from the player information opened just above, so the order of these two calls
    // matters.
    gui(ui).AddFriendButtonClick();
    ui.refresh();
    check(ui, "GameScene, friend request");
  }
}

TEST(FriendRequestNotice, LeavesTheProfilePictureVisible) {
  UiDevice ui;
  ui.open("GameScene", 3);
  DeviceScope scope(ui.device());
  auto& g = gui(ui);
  // Picks somebody other than the local player, then sends the request from that player's
  // information window.
  g.ButtonClick(g.playerObjects[(g.myIndex + 1) % 4]->id);
  g.AddFriendButtonClick();
  ui.refresh();
  ui.screenshot("friend_request_sent");
  SceneObject* notice = ui.find("AddedFriendWindow");
  ASSERT_TRUE(ui.drawn(notice));
  // Looked up inside the information window, because the seats on the board show pictures of their
  // own.
  const view::DrawItem* avatar = itemOf(ui, g.PlayerInfoWindow->findChild("Avatar"));
  ASSERT_NE(avatar, nullptr);
  EXPECT_FALSE(boxOf(*itemOf(ui, notice)).overlaps(boxOf(*avatar)));
}

TEST(Motion, CurvesLeaveTheRulesPlacesExactlyWhereTheyWere) {
  using namespace art::motion;
  const Vec2 from{10, -20}, to{130, 40};
  // Runs from motion switched off to four times the normal strength; the end points must hold for
  // each.
  for (float amount : {0.f, 0.5f, 1.f, 4.f}) {
    // Exact equality on purpose: even a tiny remainder at an end point would leave a pawn off its
    // place.
    EXPECT_EQ(hopLift(0, 16, amount), 0.f);
    EXPECT_EQ(hopLift(1, 16, amount), 0.f) << "a step ends on its square";
    EXPECT_EQ(flightPoint(from, to, 0, amount), from);
    EXPECT_EQ(flightPoint(from, to, 1, amount), to) << "a flight ends in the yard";
    EXPECT_EQ(flightSpin(1, amount), 0.f);
    // With both arguments equal the rattle has to be back at rest, in angle and in offset.
    EXPECT_EQ(rattleAngle(0.5f, 0.5f, amount), 0.f);
    EXPECT_EQ(rattleOffset(0.5f, 0.5f, amount), Vec2{});
  }
  EXPECT_GT(hopLift(0.5f, 16, 1), 15.f);
  EXPECT_EQ(hopLift(0.5f, 16, 0), 0.f) << "off means straight";
  // The straight line's middle is (70, 10), and at normal strength the flight must pass more than
  // 10 units from it.
  const Vec2 mid = flightPoint(from, to, 0.5f, 1);
  EXPECT_GT(distance(mid, from + (to - from) * 0.5f), 10.f) << "the flight bows away from the line";
  EXPECT_EQ(flightPoint(from, to, 0.5f, 0), from + (to - from) * 0.5f);
}

}  // namespace
}  // namespace zx::uitest
