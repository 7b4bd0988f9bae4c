// Texts a new player reads, at the smallest and the reference window: requests and invitations
// in plain English, and adverts that promise what the game gives.
#include <gtest/gtest.h>

#include "game/config/coin_text.h"
#include "game/economy/ads_manager.h"
#include "game/friends/friend_request_dialog.h"
#include "game/scenes/economy_windows.h"
#include "rules/economy_tables.h"
#include "services/ads/house_ads.h"
#include "tests/ui/ui_fixture.h"
#include "tests/ui/window_sizes.h"

namespace zx::uitest {
namespace {

class Texts : public ::testing::TestWithParam<std::pair<int, int>> {
 protected:
  Texts() : ui(7, GetParam().first, GetParam().second) {}
  UiDevice ui;
};

TEST_P(Texts, AFriendRequestReadsAsASentence) {
  ui.open("MenuScene");
  ui.frames(2);
  {
    DeviceScope scope(ui.device());
    auto* requests = friends::FriendRequestDialog::Instance(ui.device());
    ASSERT_NE(requests, nullptr);
    requests->showInvitationDialog("Alice", "P2", "");
  }
  // text() searches the draw list built by the last refresh, which frames() does after its steps.
  // It matches a whole text item, so the sentence must be drawn as one piece.
  ui.frames(2);
  EXPECT_NE(ui.text("Alice wants to add you to Friends"), nullptr);
  ui.screenshot("texts_friend_request_" + std::to_string(GetParam().first));
}

TEST_P(Texts, TheWheelsAdvertPromisesItsTopPrizeAndItsRealPeriod) {
  int64_t top = 0;
  for (const auto& s : rules::kWheelSectors) top = std::max<int64_t>(top, s.coins);
  // Guards against passing with nothing checked: cards whose line lacks a lower-case "wheel" are
  // skipped, and found stays false if that is all of them.
  bool found = false;
  for (const auto& card : scenes::houseAdvertCards()) {
    if (card.line.find("wheel") == std::string::npos) continue;
    found = true;
    EXPECT_NE(card.line.find("up to " + coinText(top) + " coins"), std::string::npos) << card.line;
    EXPECT_EQ(card.title.find("every day"), std::string::npos) << card.title;
  }
  EXPECT_TRUE(found);
  EXPECT_EQ(services::HouseAdsArt{}.bannerLine.find("every day"), std::string::npos);
}

TEST_P(Texts, AnEarnedRewardNoLongerWarnsAboutClosingEarly) {
  ui.open("MenuScene");
  // A null manager counts as not ready, and the test stops here if no video is available within 5
  // virtual seconds.
  ASSERT_TRUE(ui.playUntil(
      [&] {
        auto* ads = economy::AdsManager::instance(ui.device());
        return ads && ads->IsRewardedVideoAvailable();
      },
      5));
  {
    DeviceScope scope(ui.device());
    scenes::showCoinsVideo(ui.device());
  }
  ui.frames(2);
  const std::string warning = "Close before the end and there is no reward";
  EXPECT_NE(ui.text(warning), nullptr);
  // 180 steps of 1/30 s make 6 virtual seconds. frames() does not run the autopilot, so no tap can
  // close the advert before the reward is earned.
  ui.frames(6 * 30);
  EXPECT_NE(ui.text("Reward earned!"), nullptr);
  // The same string was found before the wait, so its absence now means the warning went away, not
  // that its wording differs.
  EXPECT_EQ(ui.text(warning), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Windows, Texts, bothWindowSizes(), windowSizeName);

}  // namespace
}  // namespace zx::uitest
