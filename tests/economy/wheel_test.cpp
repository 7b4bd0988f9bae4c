// The fortune wheel: the weighted draw and its resting angles, the countdown, the free period,
// the paid and video allowances, the spin itself and the counter.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/config/prefs_keys.h"
#include "game/config/static_strings.h"
#include "game/economy/fortune_wheel_manager.h"
#include "game/economy/wheel_math.h"
#include "tests/economy/economy_fixture.h"

namespace zx::testing {
namespace {

using economy::FortuneWheelManager;
namespace wheel = economy::wheel;

// Durations below are written in seconds and multiplied by this, so the cases do not depend on the
// length of a tick.
constexpr int64_t kSecond = wheel::TicksPerSecond;

// How often each sector wins over every draw the engine's range can give (1 <= r < total).
std::vector<int> winsOverAllDraws(const std::vector<int>& weights) {
  // One counter per sector. The loop makes total - 1 draws, so the counts add up to one less than
  // the weights: {150, 50} has a total of 200 and r runs from 1 to 199.
  std::vector<int> wins(weights.size(), 0);
  const int total = wheel::totalWeight(weights);
  for (int r = 1; r < total; ++r) ++wins[static_cast<size_t>(wheel::winningSector(weights, r))];
  return wins;
}

TEST(WheelDraw, EverySectorWinsItsWeightAndTheLastOneLess) {
  struct Case {
    std::vector<int> weights, wins;
  };
  // The missing draw comes off the last sector whatever its size: {1, 300} gives 300 draws, of
  // which the first sector keeps its 1 and the last gets 299, not 300.
  const Case cases[] = {
      {{100, 100}, {100, 99}},
      {{100, 100, 100, 100, 100, 100, 100, 100}, {100, 100, 100, 100, 100, 100, 100, 99}},
      {{150, 50}, {150, 49}},
      {{1, 300}, {1, 299}},
  };
  for (const auto& c : cases) EXPECT_EQ(winsOverAllDraws(c.weights), c.wins);
}

TEST(WheelDraw, RestingAnglesUseIntegerDivision) {
  EXPECT_EQ(wheel::sectorAngles(8), (std::vector<int>{45, 90, 135, 180, 225, 270, 315, 360}));
  // 360 / 7 is 51 in integers and the angles are multiples of that step, so the last sector rests
  // at 357 and not at a full 360.
  EXPECT_EQ(wheel::sectorAngles(7), (std::vector<int>{51, 102, 153, 204, 255, 306, 357}));
  // No sectors must give an empty list, without dividing 360 by zero.
  EXPECT_TRUE(wheel::sectorAngles(0).empty());
}

TEST(WheelCountdown, CountsDays) {
  struct Case {
    int64_t ticks;
    const char* text;
  };
  // Part seconds round up, a time already past is held at zero, and the day prefix appears only
  // from 24 hours on: 86405 seconds is one day and five seconds.
  const Case cases[] = {
      {0, "00:00:00"},
      {5 * kSecond, "00:00:05"},
      {(3 * 3600 + 7 * 60 + 9) * kSecond, "03:07:09"},
      {kSecond / 3, "00:00:01"},  // the last second still shows one
      {(86400 + 5) * kSecond, "1d 00:00:05"},
      {(2 * 86400 + 23 * 3600 + 59 * 60 + 59) * kSecond, "2d 23:59:59"},
      {-kSecond, "00:00:00"},
  };
  for (const auto& c : cases) EXPECT_EQ(wheel::countdownText(c.ticks), c.text) << c.ticks;
}

TEST(WheelCountdown, SmootherStepStartsAndEndsAtRest) {
  EXPECT_FLOAT_EQ(wheel::smootherStep(0), 0);
  EXPECT_FLOAT_EQ(wheel::smootherStep(0.5f), 0.5f);
  EXPECT_FLOAT_EQ(wheel::smootherStep(1), 1);
  // A straight line would give 0.05 here and the plain 3t² - 2t³ curve about 0.007, so this bound
  // tells the gentler start apart from both.
  EXPECT_LT(wheel::smootherStep(0.05f), 0.002f);
}

// A device with the wheel window open; `sinceFree` seconds since the last free spin.
class WheelTest : public ::testing::Test {
 protected:
  // The last free spin is placed in the profile before the device exists, because the device
  // copies the profile while it is built. A positive extraTicks moves that time forward, past the
  // device's own clock if it outweighs sinceFreeSeconds.
  void open(int coins, int64_t sinceFreeSeconds, int64_t extraTicks = 0) {
    // The economy device leaves its start ticks at the default too, so this is the time its clock
    // starts from.
    const int64_t now = DeviceConfig{}.startTicks;
    eco = std::make_unique<EconomyDevice>(
        FakeBackend::Changes{{"Coins", std::to_string(coins)},
                             {"FortuneWheelLastFreeTime",
                              std::to_string(now - sinceFreeSeconds * kSecond + extraTicks)}});
    {
      DeviceScope scope(eco->device);
      scenes::openFortuneWheel(eco->device);
    }
    eco->runtime.step();
    eco->runtime.step();
  }
  // Looked up afresh on each call. It needs eco, so a test must call open() or build the device
  // itself first.
  FortuneWheelManager& wheel() { return *FortuneWheelManager::instance(eco->device); }
  bool shown(Button* b) { return b && b->object().activeInHierarchy(); }
  // Stricter than shown(): a button can stay on screen and still refuse presses, as the paid one
  // does once its allowance is used up.
  bool usable(Button* b) { return shown(b) && b->canBePressed(); }
  void press(Button* b) {
    DeviceScope scope(eco->device);
    // A failed ASSERT leaves only this helper, not the test that called it, so the checks after
    // the call still run.
    ASSERT_TRUE(b->press());
  }
  // A wheel video watched to the end: its reward ticket goes to the next spin.
  void earnVideoSpin() {
    // The advert takes time to load, so wait for it with a limit; a video that never loads fails
    // here instead of hanging the test.
    ASSERT_TRUE(
        eco->runtime.runUntil([&] { return eco->adsManager().IsRewardedVideoAvailable(); }, 10));
    press(wheel().watchAd);
    eco->advance(5.5);
    // The advert has to run first, hence the 5.5 seconds before this. The fixture's press()
    // returns false when the object is missing, so a close button that is not there fails the
    // check without a null access.
    ASSERT_TRUE(eco->press(eco->find("HouseAdvert/Card/CloseAdvert")));
    eco->runtime.step();
  }
  // The spin's answer, then the whole turn.
  void spinToTheEnd() { eco->advance(FortuneWheelManager::SpinSeconds + 0.2); }
  int64_t period() { return wheel().periodTicks() / kSecond; }
  std::unique_ptr<EconomyDevice> eco;
};

TEST_F(WheelTest, AFreeSpinTurnsFourSecondsStopsOnTheBackendsSectorAndPaysIt) {
  open(5000, 7 * 3600);  // the period is six hours: the free spin is ready
  // Fixes the draw, so that the angle, the prize and the label below can be checked against known
  // values.
  eco->backend->wheelDraw = [] { return 5; };
  const std::string lastBefore = eco->stored("FortuneWheelLastFreeTime");
  ASSERT_TRUE(usable(wheel().FreeTurnButton));
  press(wheel().FreeTurnButton);
  // The backend draws; the wheel turns once it answers.
  EXPECT_TRUE(wheel().isAsking());
  EXPECT_FALSE(wheel().isTurning());
  EXPECT_FALSE(usable(wheel().FreeTurnButton));
  eco->runtime.step();
  EXPECT_TRUE(wheel().isTurning());
  eco->advance(2.0);
  EXPECT_TRUE(wheel().isTurning());
  // Together with the 2.0 seconds above this makes 4.1, just past the four-second turn.
  eco->advance(2.1);
  ASSERT_FALSE(wheel().isTurning());
  const int k = wheel().finalSectorIndex();
  ASSERT_EQ(k, 5) << "the backend's sector";
  EXPECT_EQ(eco->backend->last("spinWheel")->args[0], "free");
  // Five whole turns (1800 degrees) plus the sector's resting angle: for k = 5 that is 45 * 6 +
  // 1800 = 2070.
  EXPECT_NEAR(wheel().Circle->rotation(), 45.f * (k + 1) + 1800, 0.5f);
  // The winning label stands upright under the pointer.
  Text* label = wheel().Sectors[static_cast<size_t>(k)].ValueTextObject;
  // The remainder drops whole turns and lands between -180 and 180, so an upright label reads near
  // 0 and never near 360.
  EXPECT_NEAR(std::remainder(label->object().worldRotation(), 360.f), 0, 0.5f);
  EXPECT_NEAR(label->object().worldPosition().x, wheel().Circle->worldPosition().x, 1);
  EXPECT_GT(label->object().worldPosition().y, wheel().Circle->worldPosition().y);
  // The backend paid the sector's prize; it shows as +amount for a second.
  const int prize = std::stoi(eco->stored("Coins")) - 5000;
  EXPECT_EQ(prize, 2000);
  EXPECT_EQ(wheel().Sectors[5].RewardValue, "2 000");
  EXPECT_EQ(wheel().DeltaCoinsText->text, "+" + std::to_string(prize));
  EXPECT_TRUE(wheel().DeltaCoinsText->object().activeSelf());
  eco->advance(1.2);
  EXPECT_FALSE(wheel().DeltaCoinsText->object().activeSelf());
  EXPECT_EQ(wheel().currentCoinsAmount(), 5000 + prize);
  // The free spin restarted the period, locally and in the backend's copy (its own clock's),
  // which the record took from the answer.
  const int64_t now = eco->device.time().localNowTicks();
  const int64_t local =
      std::stoll(eco->device.prefs().getString(FortuneWheelManager::LAST_FREE_TURN_TIME_NAME));
  EXPECT_LE(local, now);
  // About 5.3 seconds have been played since the spin was asked for, so the saved time may lag
  // behind the clock, but by less than ten.
  EXPECT_GT(local, now - 10 * kSecond);
  EXPECT_NE(eco->stored("FortuneWheelLastFreeTime"), lastBefore);
  EXPECT_EQ(eco->profile().GetLastFortuneTime(), eco->stored("FortuneWheelLastFreeTime"));
  EXPECT_EQ(eco->updates(), 0) << "the wheel writes no user data";
  EXPECT_FALSE(wheel().isFreeTurnAvailable());
  EXPECT_FALSE(shown(wheel().FreeTurnButton));
}

// The record (and so every coin counter of the screen below) takes the backend's balance once,
// as the wheel comes to rest: never the prize while it turns, never a second read added to it.
TEST_F(WheelTest, TheBalanceTakesThePrizeOnceTheWheelRests) {
  open(5000, 7 * 3600);
  eco->backend->wheelDraw = [] { return 5; };
  // Counted after the window has opened, so that only reads caused by the spin would show up as a
  // difference.
  const int reads = eco->backend->count("getUserData");
  press(wheel().FreeTurnButton);
  eco->runtime.step();
  ASSERT_TRUE(wheel().isTurning());
  eco->advance(2.0);
  EXPECT_EQ(eco->profile().GetCoins(), 5000) << "the prize waits for the wheel";
  EXPECT_EQ(wheel().CurrentCoinsText->text, "5 000");
  spinToTheEnd();
  ASSERT_FALSE(wheel().isTurning());
  eco->advance(1.0);
  EXPECT_EQ(eco->stored("Coins"), "7000");
  EXPECT_EQ(eco->profile().GetCoins(), 7000);
  EXPECT_EQ(wheel().currentCoinsAmount(), 7000);
  EXPECT_EQ(wheel().CurrentCoinsText->text, "7 000");
  EXPECT_EQ(eco->backend->count("getUserData"), reads) << "the answer's balance, not a new read";
}

TEST_F(WheelTest, FiveVideoSpinsThenTwoPaidSpinsPerPeriod) {
  // Only a minute into the six-hour period, so no free spin is due and FreeTurnButton can become
  // usable only through a video. The large balance keeps coins from being what stops the paid
  // spins.
  open(100000, 60);
  int videos = 0;
  // The limit of 10 turns a button that never disappears into a wrong count instead of an endless
  // loop.
  while (shown(wheel().watchAd) && videos < 10) {
    earnVideoSpin();
    ++videos;
    ASSERT_TRUE(usable(wheel().FreeTurnButton));
    press(wheel().FreeTurnButton);
    spinToTheEnd();
  }
  EXPECT_EQ(videos, 5);
  EXPECT_EQ(eco->device.prefs().getInt(PrefsKeys::WheelRewardedAds), 5);
  // Each video spin spent its own ticket.
  EXPECT_EQ(eco->backend->count("advertTicket"), 5);
  // This has to run before the paid spins below, as it expects every spin asked for so far to be
  // an advert one.
  for (const auto& call : eco->backend->calls())
    if (call.op == "spinWheel") {
      EXPECT_EQ(call.args[0], "advert");
      EXPECT_FALSE(call.failed);
    }
  int paid = 0;
  while (usable(wheel().PaidTurnButton) && paid < 10) {
    press(wheel().PaidTurnButton);
    ++paid;
    spinToTheEnd();
  }
  EXPECT_EQ(paid, 2);
  // Used up, the paid button stays visible but cannot be pressed, which is why the loop above
  // tests usable() and not shown().
  EXPECT_TRUE(shown(wheel().PaidTurnButton));
  EXPECT_EQ(eco->device.prefs().getInt(PrefsKeys::turnwheelcount), 2);
}

TEST_F(WheelTest, TheEndOfThePeriodResetsTheAllowancesAndReadiesTheFreeSpin) {
  open(100000, 0);
  // Uses up the videos and then one paid spin, so both counters are above zero and their reset at
  // the end can be seen.
  for (int i = 0; i < 5; ++i) {
    earnVideoSpin();
    press(wheel().FreeTurnButton);
    spinToTheEnd();
  }
  press(wheel().PaidTurnButton);
  spinToTheEnd();
  // The last free spin happened just now; bring the period's end close instead of waiting it out.
  const int64_t now = eco->device.time().localNowTicks();
  // With a period of 21600 seconds this puts the last free spin 21597 seconds back, leaving three
  // to run.
  eco->device.prefs().setString(FortuneWheelManager::LAST_FREE_TURN_TIME_NAME,
                                std::to_string(now - (period() - 3) * kSecond));
  {
    DeviceScope scope(eco->device);
    wheel().SetNextFreeTime();
  }
  eco->advance(1);
  EXPECT_FALSE(wheel().isFreeTurnAvailable());
  // Only hours and minutes are compared, since the seconds shown depend on where the frames fall.
  EXPECT_EQ(wheel().NextFreeTurnTimerText->text.substr(0, 6), "00:00:");
  eco->advance(3);
  EXPECT_TRUE(wheel().isFreeTurnAvailable());
  EXPECT_EQ(wheel().NextFreeTurnTimerText->text, "Ready!");
  EXPECT_TRUE(usable(wheel().FreeTurnButton));
  // The default of -1 tells a counter that was written back to 0 from one that is not stored at
  // all.
  EXPECT_EQ(eco->device.prefs().getInt(PrefsKeys::WheelRewardedAds, -1), 0);
  EXPECT_EQ(eco->device.prefs().getInt(PrefsKeys::turnwheelcount, -1), 0);
}

TEST_F(WheelTest, AClockSetBackRestartsThePeriodInsteadOfRunningLong) {
  // The last free spin lies two days ahead of the device's clock.
  open(5000, 0, 2 * 86400 * kSecond);
  eco->runtime.step();
  const std::string text = wheel().NextFreeTurnTimerText->text;
  // Left as it was, the wait would be two days longer than the period. Restarted, it shows six
  // hours, or slightly less once a few frames have passed.
  EXPECT_TRUE(text == "06:00:00" || text.rfind("05:59:", 0) == 0) << text;
  const int64_t now = eco->device.time().localNowTicks();
  const int64_t stored =
      std::stoll(eco->device.prefs().getString(FortuneWheelManager::LAST_FREE_TURN_TIME_NAME));
  EXPECT_LE(stored, now);
  EXPECT_GT(stored, now - 10 * kSecond);
  EXPECT_EQ(eco->updates(), 0) << "the backend's copy is its own to write";
}

TEST_F(WheelTest, ALastFreeTimeThatIsNoNumberStartsThePeriodNow) {
  // Built by hand because open() can only write a number as the last free time.
  eco = std::make_unique<EconomyDevice>(
      FakeBackend::Changes{{"Coins", "100"}, {"FortuneWheelLastFreeTime", "soon"}});
  {
    DeviceScope scope(eco->device);
    scenes::openFortuneWheel(eco->device);
  }
  eco->runtime.step();
  const std::string stored =
      eco->device.prefs().getString(FortuneWheelManager::LAST_FREE_TURN_TIME_NAME);
  // Must stop the test here, as std::stoll below would throw on a text that is no number.
  ASSERT_NE(stored, "soon");
  EXPECT_NEAR(static_cast<double>(std::stoll(stored)),
              static_cast<double>(eco->device.time().localNowTicks()), 10.0 * kSecond);
  EXPECT_FALSE(wheel().isFreeTurnAvailable());
  const std::string text = wheel().NextFreeTurnTimerText->text;
  EXPECT_TRUE(text == "06:00:00" || text.rfind("05:59:", 0) == 0) << text;
}

TEST_F(WheelTest, TheCounterStartsFromTheBalanceAndAPaidSpinCountsDown) {
  open(7300, 60);
  EXPECT_EQ(wheel().CurrentCoinsText->text, "7 300");
  for (int i = 0; i < 5; ++i) {
    earnVideoSpin();
    press(wheel().FreeTurnButton);
    spinToTheEnd();
  }
  // Lets the last prize finish counting up, so that the balance read next is a settled one.
  eco->advance(1.5);
  const int before = wheel().currentCoinsAmount();
  press(wheel().PaidTurnButton);
  eco->runtime.step();  // the backend's answer
  EXPECT_EQ(wheel().DeltaCoinsText->text, "-1000");
  eco->advance(0.25);
  // The grouping space has to go first: std::stoi stops at it and would read "7 300" as 7.
  const int midway = std::stoi([&] {
    std::string t = wheel().CurrentCoinsText->text;
    std::erase(t, ' ');
    return t;
  }());
  EXPECT_LT(midway, before);
  EXPECT_GT(midway, before - 1000);
  eco->advance(0.5);
  EXPECT_EQ(wheel().currentCoinsAmount(), before - 1000);
}

TEST_F(WheelTest, OpeningTheWheelLeavesTheNotificationSettingAlone) {
  open(5000, 60);
  EXPECT_FALSE(eco->device.prefs().hasKey(StaticStrings::NotificationsKey));
}

TEST_F(WheelTest, APaidSpinTheCoinsDoNotCoverShowsTheDialogAndChargesNothing) {
  open(999, 60);
  for (int i = 0; i < 5; ++i) {
    earnVideoSpin();
    press(wheel().FreeTurnButton);
    spinToTheEnd();
  }
  // The video spins' prizes were paid: spend down below one spin's price.
  eco->backend->setValue("me", "Coins", "999");
  // Copies the lowered balance into the local record. The press is then turned down on the device
  // itself, so the dialog is there before any frame runs and no spin request is sent.
  eco->reloadProfile();
  const int updatesBefore = eco->updates();
  press(wheel().PaidTurnButton);
  EXPECT_EQ(eco->dialogs, (std::vector<std::string>{economy::NotEnoughCoinsText}));
  EXPECT_FALSE(wheel().isTurning());
  eco->runtime.step();
  EXPECT_EQ(eco->stored("Coins"), "999");
  EXPECT_EQ(eco->updates(), updatesBefore);
  EXPECT_EQ(eco->backend->count("spinWheel"), 5) << "only the video spins were asked for";
}

TEST_F(WheelTest, APaidSpinTheBackendRefusesBooksNothingAndKeepsTheAllowance) {
  open(5000, 60);
  for (int i = 0; i < 5; ++i) {
    earnVideoSpin();
    press(wheel().FreeTurnButton);
    spinToTheEnd();
  }
  eco->reloadProfile();
  const std::string coins = eco->stored("Coins");
  // Fails one request only; later ones are answered normally.
  eco->backend->failOperation("spinWheel", "ServiceUnavailable", 1);
  press(wheel().PaidTurnButton);
  EXPECT_FALSE(usable(wheel().PaidTurnButton)) << "no second press while the backend answers";
  eco->runtime.step();
  EXPECT_FALSE(wheel().isTurning());
  EXPECT_EQ(eco->profile().GetCoins(), std::stoi(coins));
  EXPECT_EQ(eco->stored("Coins"), coins);
  EXPECT_EQ(eco->dialogs, (std::vector<std::string>{economy::PurchaseFailedText}));
  // The allowance is counted when a spin is granted, not when it is asked for, so the refused one
  // leaves it at 0.
  EXPECT_EQ(eco->device.prefs().getInt(PrefsKeys::turnwheelcount), 0);
  EXPECT_TRUE(usable(wheel().PaidTurnButton));
}

TEST_F(WheelTest, AVideoSpinsTicketIsSpentOnceAndARefusedOneLeavesNoFreeSpin) {
  open(5000, 60);
  earnVideoSpin();
  ASSERT_TRUE(usable(wheel().FreeTurnButton));
  press(wheel().FreeTurnButton);
  spinToTheEnd();
  const auto* spin = eco->backend->last("spinWheel");
  ASSERT_NE(spin, nullptr);
  EXPECT_EQ(spin->args[0], "advert");
  EXPECT_FALSE(spin->failed);
  earnVideoSpin();
  // This refusal is final: the spin is not asked for again, the ticket's free spin is gone and the
  // player is told. Compare "Forbidden" in the next test, which is tried again.
  eco->backend->failOperation("spinWheel", "InvalidRequest", 1);
  press(wheel().FreeTurnButton);
  eco->runtime.step();
  EXPECT_FALSE(wheel().isTurning());
  EXPECT_FALSE(wheel().isFreeTurnAvailable());
  EXPECT_EQ(eco->dialogs, (std::vector<std::string>{economy::SpinFailedText}));
  EXPECT_TRUE(usable(wheel().watchAd)) << "the next video is offered again";
}

TEST_F(WheelTest, AVideoSpinTheBackendFindsTooEarlyIsAskedAgainAndTurns) {
  open(5000, 60);
  earnVideoSpin();
  eco->backend->failOperation("spinWheel", "Forbidden", 1);  // the advert's length not yet run
  press(wheel().FreeTurnButton);
  eco->runtime.step();
  EXPECT_FALSE(wheel().isTurning());
  EXPECT_TRUE(wheel().isAsking());
  // The request is repeated by itself after this delay, with no second press. Only one failure was
  // set up, so the repeat succeeds and the count below is two.
  eco->advance(economy::AdsManager::RedeemRetrySeconds + 0.1);
  EXPECT_TRUE(wheel().isTurning());
  EXPECT_EQ(eco->backend->count("spinWheel"), 2);
  EXPECT_TRUE(eco->dialogs.empty());
}

}  // namespace
}  // namespace zx::testing
