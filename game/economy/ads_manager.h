#pragma once
// The advert controller: one per device for the whole run. Keeps an interstitial and a rewarded
// video loaded (retrying failed loads after 2, 4, 8, ... 64 seconds), shows the banner once one
// has loaded while the menu is on the screen (hidden on every other screen), and pays what a
// rewarded video earns: 200 coins when it was started for coins, a wheel spin
// (CompleteRewardedAdToEarnSpin) when it was started for the wheel.
//
// What a video was started for is set with each show and cleared when it closes or fails, so a
// video closed early pays nothing and leaves nothing behind for the next one. A second
// controller on the same device removes itself at once.
//
// The backend pays: each video asks it for a one-time reward ticket when it starts; a coins
// video's ticket is redeemed once the video has been watched to the end (and not before the
// backend's own length for it), a wheel video's ticket is handed to the wheel's spin.
//
// Older notes call it `AdsManager_new`.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/ads.h"
#include "platform/engine.h"

namespace zx::economy {

// A parameterless event that handlers join and leave by the token they got.
class AdEvent {
 public:
  using Token = int;
  Token add(std::function<void()> handler) {
    handlers_.emplace_back(++last_, std::move(handler));
    return last_;
  }
  void remove(Token token) {
    std::erase_if(handlers_, [token](const auto& h) { return h.first == token; });
  }
  bool empty() const { return handlers_.empty(); }
  void raise() {
    auto snapshot = handlers_;
    for (auto& [token, handler] : snapshot) handler();
  }

 private:
  std::vector<std::pair<Token, std::function<void()>>> handlers_;
  Token last_ = 0;
};

class AdsManager : public Component, public AdsListener {
 public:
  static constexpr const char* ObjectName = "AdsManager";
  static constexpr int WATCH_AD_COINS = 200;
  static constexpr int WATCH_AD_XP = 200;
  static constexpr int MaxRetryExponent = 6;
  static constexpr float NotReadyReloadSeconds = 3.0f;
  // A coins ticket the backend finds too early is offered again this often, this many times.
  static constexpr float RedeemRetrySeconds = 5.0f;
  static constexpr int RedeemAttempts = 5;
  // The banner shows on the menu only: on the boards it would cover their bottom controls.
  static constexpr const char* BannerScreen = "MenuScene";

  // What the rewarded video now showing pays for.
  enum class RewardPurpose { None, Coins, Spin };

  // The device's live controller, or null.
  static AdsManager* instance(Device& device = currentDevice());
  // Seconds before the next load after `attempt` failures in a row: 2^min(6, attempt).
  static float retryDelaySeconds(int attempt);

  // Raised when a video started for the wheel pays out (its ticket: takeSpinTicket());
  // CompleteRewardedAdToEarnCoins is raised after the backend credited a coins video.
  AdEvent CompleteRewardedAdToEarnCoins, CompleteRewardedAdToEarnSpin;

  // Configuration of the advertising account.
  std::string advertSdkKey = "house";
  std::string bannerAdUnitId = "house-banner";
  std::string interstitial_AdUnitId = "house-interstitial";
  std::string rewarded_AdUnitId = "house-rewarded";
  Color YOUR_BANNER_BACKGROUND_COLOR{0, 0, 0, 1};

  // The menu's pacing, the match's finishes: shows a ready interstitial; otherwise a load in 3 s.
  void ShowInterstitial();
  // The menu's coins button and the wheel's video button.
  void showRewardedVideoForCoins();
  void showRewardedVideoForTurnWheel();
  bool IsRewardedVideoAvailable() const;
  // The ticket of the last wheel video watched to the end, handed over once ("" when none).
  std::string takeSpinTicket();
  bool IsInterstitialAvailable() const;
  // The match screen when it starts, and every banner load.
  void hideAd();
  void showBannerAd();

  // Tests and logs.
  int interstitialRetryAttempt() const { return interstitial_retryAttempt; }
  int rewardedRetryAttempt() const { return rewarded_retryAttempt; }
  RewardPurpose purpose() const { return purpose_; }

  // AdsListener
  void onAdLoaded(AdKind kind, const std::string& unitId) override;
  void onAdLoadFailed(AdKind kind, const std::string& unitId, const std::string& error) override;
  void onAdDisplayFailed(AdKind kind, const std::string& unitId) override;
  void onAdHidden(AdKind kind, const std::string& unitId) override;
  void onRewardReceived(const std::string& unitId) override;

  void onCreate() override;
  void onStart() override;
  void onUpdate(float dt) override;
  void onDestroy() override;

 private:
  AdsClient* client() const;
  void loadInterstitial();
  void loadRewardedAd();
  void scheduleLoad(AdKind kind, float seconds);
  void showRewarded(RewardPurpose purpose);
  void askTicket(RewardPurpose purpose);
  void settleReward();
  void redeemCoins(const std::string& ticket, int attempt);

  int interstitial_retryAttempt = 0;
  int rewarded_retryAttempt = 0;
  RewardPurpose purpose_ = RewardPurpose::None;
  // The reward of the video now or last shown: its ticket arrives asynchronously and may come
  // after the video was watched (then `earned` waits for it).
  struct Reward {
    int video = 0;  // which show it belongs to
    RewardPurpose earned = RewardPurpose::None;
    std::string ticket;
  } reward_;
  int videos_ = 0;
  std::string spinTicket_;
  bool owner_ = false;  // this is the device's controller (not a duplicate removing itself)
  bool listening_ = false;
  bool bannerLoaded_ = false;
  CallHandle interstitialLoad_, rewardedLoad_;
};

}  // namespace zx::economy
