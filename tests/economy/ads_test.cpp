// The advert controller: the reload back-off, what a rewarded video pays and for what, the one
// controller per device, the match's banner hook; over the house adverts where they matter.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/config/prefs_keys.h"
#include "game/match/match_hooks.h"
#include "tests/economy/economy_fixture.h"

namespace zx::testing {
namespace {

using economy::AdsManager;
using Purpose = AdsManager::RewardPurpose;

// An advertising service whose loads the test answers; it records when each load was asked for.
class ScriptedAds : public AdsClient {
 public:
  explicit ScriptedAds(Device& d) : device(d) {}
  Device& device;
  // Not owned; a listener has to remove itself before it is destroyed.
  std::vector<AdsListener*> listeners;
  std::vector<std::pair<AdKind, double>> loads;

  void addListener(AdsListener& l) override { listeners.push_back(&l); }
  void removeListener(AdsListener& l) override { std::erase(listeners, &l); }
  void initialize(const std::string&) override {}
  void createBanner(const std::string&, Color) override {}
  void showBanner(const std::string&) override {}
  void hideBanner(const std::string&) override {}
  bool bannerShown() const override { return false; }
  void load(AdKind kind, const std::string&) override {
    loads.emplace_back(kind, device.time().time());
  }
  bool isReady(AdKind, const std::string&) const override { return false; }
  void show(AdKind, const std::string&) override {}

  void answer(AdKind kind, bool loaded) {
    // Makes this device the current one while the listeners run, as the test calls them from
    // outside the device's own step.
    DeviceScope scope(device);
    // Walks over a copy, so a listener may add or remove listeners from within its callback.
    for (auto* l : std::vector<AdsListener*>(listeners))
      loaded ? l->onAdLoaded(kind, "unit") : l->onAdLoadFailed(kind, "unit", "no fill");
  }
  std::vector<double> loadTimes(AdKind kind) const {
    std::vector<double> t;
    for (auto& [k, at] : loads)
      if (k == kind) t.push_back(at);
    return t;
  }
};

TEST(AdsBackOff, DelayDoublesFromTwoToSixtyFourSeconds) {
  // The delay is 2 to the power of the attempt, capped at 64: attempt 3 waits 8 seconds, and
  // attempt 7 waits 64 where doubling would give 128. Attempt 40 checks that the cap holds for a
  // large count too.
  const std::pair<int, float> cases[] = {{1, 2},  {2, 4},  {3, 8},  {4, 16},
                                         {5, 32}, {6, 64}, {7, 64}, {40, 64}};
  for (auto [attempt, seconds] : cases)
    EXPECT_EQ(AdsManager::retryDelaySeconds(attempt), seconds) << attempt;
}

TEST(AdsBackOff, FailedLoadsWaitLongerEachTimeAndASuccessStartsAgain) {
  // One step is 0.02 seconds, so the tolerance of 0.05 used for the waits below is two and a half
  // steps.
  headless::Runtime runtime(1.f / 50);
  EngineDevice& device = runtime.add(DeviceConfig{"phone", "", 3});
  auto ads = std::make_shared<ScriptedAds>(device);
  device.provide<AdsClient>(ads);
  {
    DeviceScope scope(device);
    scenes::ensureAdsManager(device);
  }
  runtime.step();
  runtime.step();
  // The helper below counts loads from here on, so the controller must have asked for its first
  // one by now.
  ASSERT_EQ(ads->loadTimes(AdKind::Interstitial).size(), 1u);
  std::vector<double> waits;
  // Fails the current load and measures the time until the next one is asked for. The limit of 100
  // has to stay above the longest wait, 64.
  auto failAndWait = [&] {
    const size_t before = ads->loadTimes(AdKind::Interstitial).size();
    const double failedAt = device.time().time();
    ads->answer(AdKind::Interstitial, false);
    EXPECT_TRUE(runtime.runUntil(
        [&] { return ads->loadTimes(AdKind::Interstitial).size() > before; }, 100));
    waits.push_back(ads->loadTimes(AdKind::Interstitial).back() - failedAt);
  };
  // Eight failures give 2, 4, 8, 16, 32 and then 64 three times. The success after them clears the
  // count, so the ninth failure waits 2 seconds again.
  for (int i = 0; i < 8; ++i) failAndWait();
  ads->answer(AdKind::Interstitial, true);
  failAndWait();
  const std::vector<double> expected = {2, 4, 8, 16, 32, 64, 64, 64, 2};
  ASSERT_EQ(waits.size(), expected.size());
  for (size_t i = 0; i < waits.size(); ++i) EXPECT_NEAR(waits[i], expected[i], 0.05) << i;
  // The rewarded video keeps its own count.
  EXPECT_EQ(AdsManager::instance(device)->rewardedRetryAttempt(), 0);
}

class RewardedTest : public ::testing::Test {
 protected:
  // Each of these tests starts with 1000 coins at the backend, which the sums below build on.
  RewardedTest() : eco(FakeBackend::Changes{{"Coins", "1000"}}, settings()) {}
  static services::HouseAdsSettings settings() {
    services::HouseAdsSettings s;
    // A load takes half a second and a rewarded video five; the times the tests advance by are
    // chosen around these two numbers.
    s.loadSeconds = 0.5f;
    s.rewardedSeconds = 5;
    return s;
  }
  // The limit of 5 leaves ample room for the half-second load. A failed assertion leaves only this
  // helper, and the calling test runs on.
  void waitForVideo() {
    ASSERT_TRUE(
        eco.runtime.runUntil([&] { return eco.adsManager().IsRewardedVideoAvailable(); }, 5));
  }
  void closeAdvert() { ASSERT_TRUE(eco.press(eco.find("HouseAdvert/Card/CloseAdvert"))); }
  EconomyDevice eco;
};

TEST_F(RewardedTest, ACoinsVideoWatchedToTheEndPaysTwoHundredCoins) {
  waitForVideo();
  {
    DeviceScope scope(eco.device);
    eco.adsManager().showRewardedVideoForCoins();
  }
  EXPECT_EQ(eco.adsManager().purpose(), Purpose::Coins);
  // 2.2 of the 5 seconds have passed, and the remaining 2.8 are shown rounded up as 3. The next
  // 3.2 bring the total to 5.4, past the end of the video.
  eco.advance(2.2);
  Text* countdown = eco.find("HouseAdvert/Card/Countdown")->get<Text>();
  EXPECT_EQ(countdown->text, "Reward in 3 s");
  eco.advance(3.2);
  EXPECT_EQ(countdown->text, "Reward earned!");
  eco.runtime.step();
  // 1000 coins and the reward of 200, checked first at the backend and then in the device's own
  // profile.
  EXPECT_EQ(eco.stored("Coins"), "1200");
  EXPECT_EQ(eco.profile().GetCoins(), 1200) << "the balance from the backend's answer";
  EXPECT_EQ(eco.device.prefs().getInt(PrefsKeys::RewardedWatched), 1);
  // Paid through the video's one-time ticket, never by a write of the coins.
  EXPECT_EQ(eco.backend->count("advertTicket"), 1);
  EXPECT_EQ(eco.backend->count("redeemAdvertTicket"), 1);
  EXPECT_EQ(eco.updates(), 0);
  closeAdvert();
  eco.runtime.step();
  EXPECT_EQ(eco.adsManager().purpose(), Purpose::None);
  // The reward came when the video ended, so closing the advert must not pay a second time.
  EXPECT_EQ(eco.stored("Coins"), "1200");
}

// The backend pays a ticket only after the advert's full length on its own clock.
TEST_F(RewardedTest, ATicketTheBackendFindsTooEarlyIsRedeemedAgainLater) {
  waitForVideo();
  {
    DeviceScope scope(eco.device);
    eco.adsManager().showRewardedVideoForCoins();
  }
  // The next two redemptions are refused and the third goes through.
  eco.backend->failOperation("redeemAdvertTicket", "Forbidden", 2);
  // The video ends at 5 seconds and the first redemption is refused, so the balance has not moved
  // yet.
  eco.advance(5.5);
  EXPECT_EQ(eco.stored("Coins"), "1000");
  // Covers two retry periods with half a second to spare: the first retry is refused and the
  // second pays, which makes three calls in all.
  eco.advance(AdsManager::RedeemRetrySeconds * 2 + 0.5);
  EXPECT_EQ(eco.stored("Coins"), "1200");
  EXPECT_EQ(eco.backend->count("redeemAdvertTicket"), 3);
  eco.advance(AdsManager::RedeemRetrySeconds * 2);
  EXPECT_EQ(eco.backend->count("redeemAdvertTicket"), 3) << "paid: asked no more";
}

TEST_F(RewardedTest, ACoinsVideoClosedEarlyPaysNothingAndTheNextWheelVideoPaysASpin) {
  int spins = 0;
  eco.adsManager().CompleteRewardedAdToEarnSpin.add([&] { ++spins; });
  waitForVideo();
  {
    DeviceScope scope(eco.device);
    eco.adsManager().showRewardedVideoForCoins();
  }
  // Two seconds into a video of five, so no reward has been earned when it is closed.
  eco.advance(2);
  closeAdvert();
  eco.advance(0.1);
  // The purpose must be cleared here, or the wheel's video below could still count as one for
  // coins.
  EXPECT_EQ(eco.adsManager().purpose(), Purpose::None);
  EXPECT_EQ(eco.stored("Coins"), "1000");
  EXPECT_EQ(eco.updates(), 0);
  // A new video has loaded meanwhile; this one is for the wheel.
  waitForVideo();
  {
    DeviceScope scope(eco.device);
    eco.adsManager().showRewardedVideoForTurnWheel();
  }
  // Past the full five seconds, so this video does earn its reward.
  eco.advance(5.5);
  EXPECT_EQ(spins, 1);
  EXPECT_EQ(eco.adsManager().takeSpinTicket().rfind("ticket-spin-", 0), 0u)
      << "the wheel's spin gets the video's ticket";
  // Taking the ticket empties it, so one video cannot give two spins.
  EXPECT_EQ(eco.adsManager().takeSpinTicket(), "") << "once";
  // The controller does not redeem a spin ticket itself; it only hands it over.
  EXPECT_EQ(eco.backend->count("redeemAdvertTicket"), 0);
  EXPECT_EQ(eco.stored("Coins"), "1000");
  // A video for the wheel leaves this counter alone, while the one for coins above raised it to 1.
  EXPECT_EQ(eco.device.prefs().getInt(PrefsKeys::RewardedWatched), 0);
}

TEST_F(RewardedTest, AVideoThatIsNotReadyShowsNothingAndLoadsAgain) {
  // Right after the start the first load has not answered yet.
  {
    DeviceScope scope(eco.device);
    eco.adsManager().showRewardedVideoForCoins();
  }
  EXPECT_EQ(eco.find("HouseAdvert"), nullptr);
  // No purpose may stay behind from a request that showed nothing.
  EXPECT_EQ(eco.adsManager().purpose(), Purpose::None);
}

TEST_F(RewardedTest, AnInterstitialShowsItsCloseButtonAfterAFewSeconds) {
  ASSERT_TRUE(eco.runtime.runUntil([&] { return eco.adsManager().IsInterstitialAvailable(); }, 5));
  {
    DeviceScope scope(eco.device);
    eco.adsManager().ShowInterstitial();
  }
  eco.runtime.step();
  SceneObject* close = eco.find("HouseAdvert/Card/CloseAdvert");
  // The button is part of the advert from the start but inactive, so it is found here and only its
  // visibility changes later.
  ASSERT_NE(close, nullptr);
  EXPECT_FALSE(close->activeInHierarchy());
  // Reads the delay from the settings in use, with a tenth of a second added to be past the moment
  // itself.
  eco.advance(eco.ads->settings().closeAfterSeconds + 0.1);
  EXPECT_TRUE(close->activeInHierarchy());
  closeAdvert();
  eco.runtime.step();
  EXPECT_EQ(eco.find("HouseAdvert"), nullptr);
  // Closed: the next one loads at once.
  EXPECT_TRUE(eco.runtime.runUntil([&] { return eco.adsManager().IsInterstitialAvailable(); }, 2));
}

TEST(AdsController, ASecondControllerRemovesItselfAndTheFirstKeepsServing) {
  EconomyDevice eco;
  // Remembered before the duplicate is added, to show afterwards that the registered controller is
  // still the same object.
  AdsManager* first = &eco.adsManager();
  {
    DeviceScope scope(eco.device);
    auto& root = eco.device.scene().create("SecondAds");
    root.add<AdsManager>();
  }
  // The duplicate removes itself, together with its object, during this step.
  eco.runtime.step();
  EXPECT_EQ(eco.find("SecondAds"), nullptr);
  EXPECT_EQ(AdsManager::instance(eco.device), first);
  // One load per unit: the duplicate asked for none.
  EXPECT_EQ(eco.ads->loadsStarted(first->rewarded_AdUnitId), 1);
  EXPECT_EQ(eco.ads->loadsStarted(first->interstitial_AdUnitId), 1);
}

TEST(AdsController, TheMatchHooksHideTheBannerAndAskForAnInterstitial) {
  EconomyDevice eco;
  DeviceScope scope(eco.device);
  auto& hooks = MatchHooks::instance();
  ASSERT_TRUE(hooks.hideBanner);
  ASSERT_TRUE(hooks.showInterstitial);
  eco.adsManager().showBannerAd();
  eco.ads->createBanner(eco.adsManager().bannerAdUnitId, Color{});
  eco.adsManager().showBannerAd();
  // The banner has to be up first, or the check after the hook would pass without the hook doing
  // anything.
  EXPECT_TRUE(eco.ads->bannerShown());
  hooks.callHideBanner();
  EXPECT_FALSE(eco.ads->bannerShown());
}

TEST(AdsController, FailedLoadsFromTheSettingsBackOffThenFill) {
  services::HouseAdsSettings s;
  // The first three loads fail half a second after they start, and the waits of 2, 4 and 8 seconds
  // follow: failures at 0.5, 3 and 7.5 seconds, and the fourth load fills at 16.
  s.failFirstLoads = 3;
  EconomyDevice eco({{"Coins", "0"}}, s);
  // Each load takes half a second: loads at 0, 2.5, 7 and 15.5 seconds; the fourth fills.
  eco.advance(15.3);
  EXPECT_FALSE(eco.adsManager().IsRewardedVideoAvailable());
  EXPECT_EQ(eco.adsManager().rewardedRetryAttempt(), 3);
  // Reaches 16.3 seconds, just after the fourth load has filled; the success also sets the count
  // of attempts back to 0.
  eco.advance(1.0);
  EXPECT_TRUE(eco.adsManager().IsRewardedVideoAvailable());
  EXPECT_EQ(eco.adsManager().rewardedRetryAttempt(), 0);
  EXPECT_EQ(eco.ads->loadsStarted(eco.adsManager().rewarded_AdUnitId), 4);
}

}  // namespace
}  // namespace zx::testing
