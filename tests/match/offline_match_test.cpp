// Whole matches against the computer on one device, on virtual time.
#include "game/match/match_hooks.h"
#include "tests/match/match_fixture.h"

using namespace zx;
using zx::testing::MatchDevice;

struct OfflineCase {
  int bots;
  MyGameMode mode;
};
// GoogleTest finds this through the argument's type and uses it to name the case in failure
// messages.
void PrintTo(const OfflineCase& c, std::ostream* os) {
  *os << c.bots << " bots, " << toString(c.mode);
}
class OfflineMatch : public ::testing::TestWithParam<OfflineCase> {};

TEST_P(OfflineMatch, PlaysToTheResultsWindow) {
  MatchDevice m(7);
  m.autoPlay();
  m.startOffline(GetParam().bots, GetParam().mode);
  auto& gui = m.gui();
  ASSERT_EQ(gui.playerObjects.size(), static_cast<size_t>(GetParam().bots + 1));
  // Every seat other than the local one must be a bot, since no human can join an offline match.
  for (auto& p : gui.playerObjects) {
    EXPECT_TRUE(p->id == gui.myId || p->isBot) << p->id;
  }
  // Without a server nothing is at stake, and the screen says so.
  EXPECT_EQ(m.gm().myPlayerData.GetCoins(), 10000);
  // The fixture's player starts with 10000 coins and 3 games, so a stake of 500 taken at the start
  // would show here as 9500.
  EXPECT_EQ(m.gm().myPlayerData.GetPlayedGamesCount(), 3);
  EXPECT_EQ(m.backend->value("me", "Coins").value_or(""), "10000");
  EXPECT_EQ(gui.firstPlacePrize, 0);
  EXPECT_EQ(gui.firstPrizeText->text, GameGUIController::kNoCoinsPrizeText);
  // The limit is four hours of virtual time, 14400 seconds, so a long match needs no real waiting.
  ASSERT_TRUE(m.runtime.runUntil([&] { return gui.FinishWindowActive; }, 4 * 3600));
  EXPECT_GE(gui.playersFinished.size(), 1u);
  // Counts from 1; 0 means the local player is not among the finished. It only labels a failure
  // below.
  const int place = [&] {
    for (size_t i = 0; i < gui.playersFinished.size(); ++i)
      if (gui.playersFinished[i]->id == gui.myId) return static_cast<int>(i) + 1;
    return 0;
  }();
  EXPECT_EQ(m.gm().myPlayerData.GetCoins(), 10000) << "place " << place << " pays nothing";
  EXPECT_EQ(m.gm().myPlayerData.GetTwoPlayerWins() + m.gm().myPlayerData.GetFourPlayerWins(), 0);
  EXPECT_GT(gui.turnHashes.size(), 10u);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, OfflineMatch,
    ::testing::Values(OfflineCase{1, MyGameMode::Classic}, OfflineCase{3, MyGameMode::Classic},
                      OfflineCase{1, MyGameMode::Master}, OfflineCase{3, MyGameMode::Master},
                      OfflineCase{1, MyGameMode::Quick}, OfflineCase{3, MyGameMode::Quick}),
    [](const auto& info) {
      // Gives names such as ClassicTwoPlayers; each must be unique within the suite.
      return std::string(toString(info.param.mode)) +
             (info.param.bots == 1 ? "TwoPlayers" : "FourPlayers");
    });

// However many players finish, a match played counts once on the device that played it, and
// shows at most one interstitial; a count of 0 paces nothing.
TEST(OfflineMatchCount, AFourPlayerMatchCountsOnceAndShowsAtMostOneAdvert) {
  // The counts after the match are 1, 5, 6 and 30: one where no interstitial is due and three
  // where one may show.
  for (int before : {0, 4, 5, 29}) {
    MatchDevice m(7);
    m.autoPlay();
    m.device.prefs().setInt("GamesPlayed", before);
    int adverts = 0;
    {
      DeviceScope scope(m.device);
      MatchHooks::instance().showInterstitial = [&] { ++adverts; };
    }
    m.startOffline(3, MyGameMode::Classic);
    auto& gui = m.gui();
    ASSERT_TRUE(m.runtime.runUntil([&] { return gui.FinishWindowActive; }, 4 * 3600));
    EXPECT_GE(gui.playersFinished.size(), 2u);
    {
      // The count is read only after leaving, so both the finish and the leave have had their
      // chance to add to it; counting in both would give before + 2.
      DeviceScope scope(m.device);
      gui.LeaveGame(true);
    }
    m.runtime.step();
    EXPECT_EQ(m.device.prefs().getInt("GamesPlayed", -1), before + 1) << "from " << before;
    EXPECT_LE(adverts, 1) << "from " << before;
    // For a due count the test accepts zero or one advert; otherwise it insists on none.
    const bool due = before + 1 == 5 || before + 1 == 6 || before + 1 == 30;
    if (!due) {
      EXPECT_EQ(adverts, 0) << "from " << before;
    }
  }
}
