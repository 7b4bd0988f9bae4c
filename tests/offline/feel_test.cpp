// What the pass-and-play board shows besides its rules: the turn banner, notices, the count on a
// crowded square, a captured pawn's flight home (which leaves the rules' state alone) and the
// places at the end.
#include "game/config/prefs_keys.h"
#include "game/scenes/art/motion.h"
#include "tests/offline/board_fixture.h"

namespace zx::offline::testing {
namespace {

class Feel : public BoardTest {
 protected:
  int badgesShown() {
    int n = 0;
    for (auto* b : game().countBadges) n += b->activeSelf();
    return n;
  }
};

TEST_F(Feel, TheBannerFollowsTheTurnAndAPassIsAnnounced) {
  openBoard(3);
  EXPECT_EQ(game().turnBanner->text, "Yellow's turn");
  roll(2);  // nothing out of the yard: yellow passes
  EXPECT_EQ(game().lastNotice(), "Yellow has no move: the turn passes");
  EXPECT_TRUE(game().noticeObject->activeSelf());
  EXPECT_EQ(game().turnBanner->text, "Red's turn");
  runtime().advance(GameScript::kNoticeSeconds + 0.1);
  EXPECT_FALSE(game().noticeObject->activeSelf()) << "a notice goes by itself";
}

TEST_F(Feel, TwoPawnsOnASquareShowTheirNumberOnTheTopOne) {
  openBoard(2);
  move(6, red(0));
  move(6, red(1));
  EXPECT_EQ(badgesShown(), 1) << "both stand on red's entry square";
  const int top = game().players[red(0)]->siblingIndex() > game().players[red(1)]->siblingIndex()
                      ? red(0)
                      : red(1);
  EXPECT_TRUE(game().countBadges[top]->activeSelf());
  EXPECT_EQ(game().countTexts[top]->text, "2");
  move(3, red(0));
  EXPECT_EQ(badgesShown(), 0) << "one pawn left, one moved on";
}

// The stand-in flies; the pawn itself is back in its yard at once, invisible until the flight
// lands, and its recorded square stays "none" whatever the flight crosses.
TEST_F(Feel, ACapturedPawnFliesHomeWithoutTouchingTheRules) {
  openBoard(2);
  const Vec2 yard = game().playerPositions[green(0)];
  roll(1);
  move(6, green(0));
  move(3, green(0));  // green entry 3, red entry 29
  move(6, red(0));
  for (int face : {6, 6, 6, 6}) move(face, red(0));
  roll(5);
  ASSERT_TRUE(pressButton(game().playerButtons[red(0)]));
  ASSERT_TRUE(runtime().runUntil([&] { return game().flightGhosts[green(0)]->activeSelf(); }, 5));
  EXPECT_EQ(game().lastNotice(), "Red captured a Green pawn");
  EXPECT_EQ(game().players[green(0)]->position(), yard);
  EXPECT_EQ(game().players[green(0)]->get<Image>()->tint.a, 0.f);
  runtime().advance(GameScript::kFlightSeconds + 0.1);
  EXPECT_FALSE(game().flightGhosts[green(0)]->activeSelf());
  EXPECT_EQ(game().players[green(0)]->get<Image>()->tint.a, 1.f);
  EXPECT_EQ(square(green(0)), "none");
  EXPECT_EQ(game().players[green(0)]->position(), yard);
}

TEST_F(Feel, WithMotionOffACaptureIsInstantAsBefore) {
  openBoard(2);
  device().prefs().setInt(PrefsKeys::AnimationSpeed, 0);
  roll(1);
  move(6, green(0));
  move(3, green(0));
  move(6, red(0));
  for (int face : {6, 6, 6, 6, 5}) move(face, red(0));
  EXPECT_EQ(game().playerSteps[green(0)], 0);
  EXPECT_FALSE(game().flightGhosts[green(0)]->activeSelf());
  EXPECT_EQ(game().players[green(0)]->get<Image>()->tint.a, 1.f);
}

TEST_F(Feel, TheEndNamesTheWinnerAndThePlaces) {
  openBoard(2);
  finishColour(Turn::Red);
  ASSERT_EQ(game().finishOrder, std::vector<Turn>{Turn::Red});
  EXPECT_EQ(game().placesText->text, "Red wins!\n1st  Red\n2nd  Green");
  EXPECT_EQ(game().turnBanner->text, "Game over");
  EXPECT_TRUE(game().celebration->running());
}

}  // namespace
}  // namespace zx::offline::testing
