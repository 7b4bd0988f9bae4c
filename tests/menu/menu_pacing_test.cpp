// When the menu asks for an interstitial and shows the rating prompt: the pacing table, the
// first and second start on a fresh install, and the rating prompt's cycle with its mend.
#include <gtest/gtest.h>

#include "game/config/prefs_keys.h"
#include "game/menu/menu_pacing.h"
#include "tests/menu/menu_fixture.h"

namespace zx::testing {
namespace {

using namespace menu;

// Each column follows one divisor: 5 for the menu start, 3 for the table kind, 7 for the table
// list, 6 for the rating prompt. Zero and -5 need their own rule, because 0 % 5 and -5 % 5 are
// both 0 and would pass a bare multiple test. 210 is the smallest count that all four divide, so
// it is the row where everything is due.
TEST(MenuPacing, InterstitialsAndThePromptFollowTheirMultiplesNeverBeforeTheFirstMatch) {
  struct Case {
    int played;
    bool start, kind, list, rating;
  };
  const Case cases[] = {
      {0, false, false, false, false}, {-5, false, false, false, false},
      {1, false, false, false, false}, {3, false, true, false, false},
      {5, true, false, false, false},  {6, false, true, false, true},
      {7, false, false, true, false},  {15, true, true, false, false},
      {21, false, true, true, false},  {30, true, true, false, true},
      {35, true, false, true, false},  {42, false, true, true, true},
      {210, true, true, true, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(interstitialAtMenuStart(c.played), c.start) << c.played;
    EXPECT_EQ(interstitialAtTableKind(c.played), c.kind) << c.played;
    EXPECT_EQ(interstitialAtTableList(c.played), c.list) << c.played;
    EXPECT_EQ(ratingPromptDue(c.played), c.rating) << c.played;
  }
}

class MenuStartTest : public MenuTest {
 protected:
  Preferences& prefs() { return device.prefs(); }
};

TEST_F(MenuStartTest, ANewPlayerSeesNeitherAnAdvertNorThePromptAtAnyStart) {
  MenuStart first = countMenuStart(prefs());
  EXPECT_EQ(first.startCount, 1);
  EXPECT_EQ(prefs().getInt(PrefsKeys::Gamestarting), 1);
  EXPECT_TRUE(prefs().hasKey(PrefsKeys::GamePlayed));
  // The default of -1 proves the key was written: a missing key would read -1, not 0.
  EXPECT_EQ(prefs().getInt(PrefsKeys::GameRated, -1), 0);
  EXPECT_FALSE(first.showInterstitial);
  EXPECT_FALSE(first.showRatingPrompt);

  // "GamesPlayed" still absent reads 0: no match played, nothing paced on it.
  for (int start = 2; start <= 5; ++start) {
    // Every call counts one more start, so call it once per simulated launch.
    MenuStart next = countMenuStart(prefs());
    EXPECT_EQ(next.startCount, start);
    EXPECT_FALSE(next.showInterstitial) << start;
    EXPECT_FALSE(next.showRatingPrompt) << start;
  }
}

// The first call uses up the fresh-install start. At 6 matches the next call shows the prompt and
// by itself uses it up, so a further launch at 6 stays quiet. Reaching 12 makes it due again.
TEST_F(MenuStartTest, LaterHoldsThePromptBackUntilTheNextSixthMatch) {
  countMenuStart(prefs());
  prefs().setInt(PrefsKeys::GamesPlayed, 6);
  EXPECT_TRUE(countMenuStart(prefs()).showRatingPrompt);
  EXPECT_FALSE(countMenuStart(prefs()).showRatingPrompt) << "the next launch, still at 6";
  prefs().setInt(PrefsKeys::GamesPlayed, 12);
  EXPECT_TRUE(countMenuStart(prefs()).showRatingPrompt);
}

TEST_F(MenuStartTest, OnceThePlayerWentToTheStoreThePromptStaysOff) {
  countMenuStart(prefs());
  markGameRated(prefs());
  // 12, 18, 24 and 36 are multiples of six, where the prompt would be due; 13 and 25 come right
  // after one, where a reset of the rated mark would show.
  for (int played : {12, 13, 18, 24, 25, 36}) {
    prefs().setInt(PrefsKeys::GamesPlayed, played);
    EXPECT_FALSE(countMenuStart(prefs()).showRatingPrompt) << played;
    EXPECT_EQ(prefs().getInt(PrefsKeys::GameRated), 1) << played;
  }
}

// Launches once at every count from 1 to 18, so a prompt that came early, late or twice would
// change the list.
TEST_F(MenuStartTest, WithoutARatingThePromptComesBackEverySixthMatch) {
  countMenuStart(prefs());
  std::vector<int> shownAt;
  for (int played = 1; played <= 18; ++played) {
    prefs().setInt(PrefsKeys::GamesPlayed, played);
    if (countMenuStart(prefs()).showRatingPrompt) shownAt.push_back(played);
  }
  EXPECT_EQ(shownAt, (std::vector<int>{6, 12, 18}));
}

TEST_F(MenuStartTest, TheMenuRunsTheStepsAndTheAcceptOpensTheStoreWithoutQuitting) {
  // GamePlayed and GameRated exist beforehand while Gamestarting does not, so this counts as start
  // 1 and still shows the prompt at 6 matches.
  prefs().setInt(PrefsKeys::GamePlayed, 0);
  prefs().setInt(PrefsKeys::GameRated, 0);
  prefs().setInt(PrefsKeys::GamesPlayed, 6);
  // The sound key is inverted: 1 means off, hence the master volume of 0 below.
  prefs().setInt(PrefsKeys::EnableSounds, 1);
  openMenu();
  EXPECT_EQ(device.audio().masterVolume(), 0.f);
  EXPECT_EQ(prefs().getInt(PrefsKeys::Gamestarting), 1);
  ASSERT_TRUE(shown(menu().rateWindow));
  press("RateButton");
  EXPECT_FALSE(shown(menu().rateWindow));
  EXPECT_EQ(prefs().getInt(PrefsKeys::GameRated), 1);
  auto& system = headless::systemOf(device);
  ASSERT_EQ(system.openedLinks.size(), 1u);
  // rfind with position 0 can match only at the start, so this is a prefix check that leaves the
  // id open.
  EXPECT_EQ(system.openedLinks[0].rfind("market://details?id=", 0), 0u);
  EXPECT_FALSE(system.quitRequested);
  EXPECT_EQ(text("MenuCanvas/MainPanel/FacebookLinkButton/Reward"), "+ 15 000");
}

}  // namespace
}  // namespace zx::testing
