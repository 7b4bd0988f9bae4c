/*
 * Runs one device's adverts: it has the advertising client load a banner, an interstitial and a
 * rewarded video, and loads the last two again after they close or fail. The first controller
 * created claims the device slot and the match hooks, and only that owner starts loading. A
 * rewarded show runs two paths side by side, the video and the request for its ticket, and
 * settleReward joins them in whichever order they finish. A spin's ticket then waits for the
 * wheel, while a coins ticket goes back to the backend.
 */
#include "game/economy/ads_manager.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <utility>

#include "game/config/prefs_keys.h"
#include "game/match/match_hooks.h"
#include "game/session/profile_requests.h"

namespace zx::economy {

namespace {
struct AdsManagerSlot {
  Ref<AdsManager> live;
};
}  // namespace

AdsManager* AdsManager::instance(Device& device) {
  return device.slot<AdsManagerSlot>().live.get();
}

// Doubles the wait with each failure in a row, up to a cap: attempt 1 gives 2 s, 3 gives 8 s, 6 or
// more gives 64 s. The clamp also keeps the shift valid for negative or large counts.
float AdsManager::retryDelaySeconds(int attempt) {
  return static_cast<float>(1 << std::clamp(attempt, 0, MaxRetryExponent));
}

AdsClient* AdsManager::client() const { return device().service<AdsClient>(); }

void AdsManager::onCreate() {
  auto& slot = device().slot<AdsManagerSlot>();
  if (slot.live && slot.live.get() != this) {
    // Loading and paying twice would follow; the first controller serves the whole run.
    spdlog::info("ads: a second advert controller removes itself");
    object().destroy();
    return;
  }
  // Set only past the duplicate check. onStart and onDestroy test it, so a duplicate on its way
  // out neither loads adverts nor clears the live controller's slot and hooks.
  owner_ = true;
  slot.live = this;
  auto& hooks = MatchHooks::instance();
  // The hooks capture a bare this, so they must be emptied before the controller is gone;
  // onDestroy does that.
  hooks.hideBanner = [this] { hideAd(); };
  hooks.showInterstitial = [this] { ShowInterstitial(); };
}

void AdsManager::onStart() {
  if (!owner_) return;
  AdsClient* ads = client();
  if (!ads) {
    spdlog::info("ads: no advertising service on this device; no adverts");
    return;
  }
  ads->addListener(*this);
  listening_ = true;
  ads->initialize(advertSdkKey);
  loadInterstitial();
  ads->createBanner(bannerAdUnitId, YOUR_BANNER_BACKGROUND_COLOR);
  loadRewardedAd();
}

void AdsManager::onUpdate(float) {
  AdsClient* ads = listening_ ? client() : nullptr;
  if (!ads || !bannerLoaded_) return;
  const bool wanted = device().screens().current() == BannerScreen;
  if (wanted == ads->bannerShown()) return;
  if (wanted)
    showBannerAd();
  else
    hideAd();
}

void AdsManager::onDestroy() {
  if (!owner_) return;
  if (listening_)
    if (AdsClient* ads = client()) ads->removeListener(*this);
  listening_ = false;
  auto& slot = device().slot<AdsManagerSlot>();
  if (slot.live.get() == this) slot.live = nullptr;
  auto& hooks = MatchHooks::instance();
  hooks.hideBanner = nullptr;
  hooks.showInterstitial = nullptr;
}

void AdsManager::loadInterstitial() {
  if (AdsClient* ads = client()) ads->load(AdKind::Interstitial, interstitial_AdUnitId);
}
void AdsManager::loadRewardedAd() {
  if (AdsClient* ads = client()) ads->load(AdKind::Rewarded, rewarded_AdUnitId);
}

// Keeps at most one delayed load per kind. If one is already waiting, the new request is dropped
// and the earlier time stands, so repeated presses don't pile up loads.
void AdsManager::scheduleLoad(AdKind kind, float seconds) {
  CallHandle& pending = kind == AdKind::Interstitial ? interstitialLoad_ : rewardedLoad_;
  if (pending.pending()) return;
  pending = after(seconds, [this, kind] {
    kind == AdKind::Interstitial ? loadInterstitial() : loadRewardedAd();
  });
}

void AdsManager::ShowInterstitial() {
  AdsClient* ads = client();
  if (ads && ads->isReady(AdKind::Interstitial, interstitial_AdUnitId)) {
    ads->show(AdKind::Interstitial, interstitial_AdUnitId);
    return;
  }
  scheduleLoad(AdKind::Interstitial, NotReadyReloadSeconds);
}

void AdsManager::showRewardedVideoForCoins() { showRewarded(RewardPurpose::Coins); }
void AdsManager::showRewardedVideoForTurnWheel() { showRewarded(RewardPurpose::Spin); }

void AdsManager::showRewarded(RewardPurpose purpose) {
  AdsClient* ads = client();
  if (!ads || !ads->isReady(AdKind::Rewarded, rewarded_AdUnitId)) {
    scheduleLoad(AdKind::Rewarded, NotReadyReloadSeconds);
    return;
  }
  purpose_ = purpose;
  askTicket(purpose);
  ads->show(AdKind::Rewarded, rewarded_AdUnitId);
}

void AdsManager::askTicket(RewardPurpose purpose) {
  // A fresh number and an empty reward drop whatever the previous video left unsettled. The number
  // is how a late ticket is recognised: if video 1's ticket arrives when reward_.video is already
  // 2, the callback ignores it.
  reward_ = Reward{++videos_, RewardPurpose::None, {}};
  const int video = videos_;
  Ref<AdsManager> self = this;
  profile::startRewardedAdvert(
      purpose == RewardPurpose::Coins ? "coins" : "spin",
      [self, video](const RewardTicket& t) {
        if (!self || self->reward_.video != video) return;
        self->reward_.ticket = t.ticket;
        self->settleReward();
      },
      [video](const BackendError& e) {
        spdlog::warn("ads: no reward ticket for video {} ({}); it will pay nothing", video, e.code);
      });
}

std::string AdsManager::takeSpinTicket() { return std::exchange(spinTicket_, {}); }

bool AdsManager::IsRewardedVideoAvailable() const {
  AdsClient* ads = client();
  return ads && ads->isReady(AdKind::Rewarded, rewarded_AdUnitId);
}
bool AdsManager::IsInterstitialAvailable() const {
  AdsClient* ads = client();
  return ads && ads->isReady(AdKind::Interstitial, interstitial_AdUnitId);
}

void AdsManager::hideAd() {
  if (AdsClient* ads = client()) ads->hideBanner(bannerAdUnitId);
}
void AdsManager::showBannerAd() {
  if (AdsClient* ads = client()) ads->showBanner(bannerAdUnitId);
}

void AdsManager::onAdLoaded(AdKind kind, const std::string&) {
  switch (kind) {
    case AdKind::Banner:
      bannerLoaded_ = true;
      if (device().screens().current() == BannerScreen) showBannerAd();
      return;
    case AdKind::Interstitial:
      interstitial_retryAttempt = 0;
      return;
    case AdKind::Rewarded:
      rewarded_retryAttempt = 0;
      return;
  }
}

void AdsManager::onAdLoadFailed(AdKind kind, const std::string& unitId, const std::string& error) {
  if (kind == AdKind::Banner) return;  // the service retries its banner by itself
  int& attempt = kind == AdKind::Interstitial ? interstitial_retryAttempt : rewarded_retryAttempt;
  // Raised before the delay is computed, so the first failure waits 2 s, not 1. A successful load
  // of that kind resets it.
  ++attempt;
  const float wait = retryDelaySeconds(attempt);
  spdlog::debug("ads: {} {} failed to load ({}); next try in {} s", toString(kind), unitId, error,
                wait);
  scheduleLoad(kind, wait);
}

void AdsManager::onAdDisplayFailed(AdKind kind, const std::string&) {
  if (kind == AdKind::Rewarded) purpose_ = RewardPurpose::None;
  if (kind == AdKind::Interstitial) loadInterstitial();
  if (kind == AdKind::Rewarded) loadRewardedAd();
}

void AdsManager::onAdHidden(AdKind kind, const std::string&) {
  if (kind == AdKind::Rewarded) purpose_ = RewardPurpose::None;
  if (kind == AdKind::Interstitial) loadInterstitial();
  if (kind == AdKind::Rewarded) loadRewardedAd();
}

void AdsManager::onRewardReceived(const std::string&) {
  // Cleared as soon as it is read, so a second callback for the same show finds None. onAdHidden
  // clears it too, so a reward counts only if it arrives before the close.
  const RewardPurpose purpose = purpose_;
  purpose_ = RewardPurpose::None;
  if (purpose == RewardPurpose::None) {
    spdlog::warn("ads: a reward arrived for no video this device showed; nothing paid");
    return;
  }
  if (purpose == RewardPurpose::Coins) {
    Preferences& prefs = device().prefs();
    prefs.setInt(PrefsKeys::RewardedWatched, prefs.getInt(PrefsKeys::RewardedWatched, 0) + 1);
  }
  reward_.earned = purpose;
  settleReward();
}

// Once the video is watched and its ticket known: coins are redeemed, a spin goes to the wheel.
void AdsManager::settleReward() {
  // Both the ticket's arrival and the reward's call this; the first finds the other half missing
  // and leaves, the second goes on.
  if (reward_.earned == RewardPurpose::None || reward_.ticket.empty()) return;
  // Both halves are taken out before anything is paid, so a further call finds nothing left to
  // settle.
  const RewardPurpose earned = std::exchange(reward_.earned, RewardPurpose::None);
  std::string ticket = std::exchange(reward_.ticket, {});
  if (earned == RewardPurpose::Spin) {
    // Stored before the event is raised, because the wheel's handler collects the ticket with
    // takeSpinTicket during the raise.
    spinTicket_ = std::move(ticket);
    CompleteRewardedAdToEarnSpin.raise();
    return;
  }
  redeemCoins(ticket, 1);
}

// Attempts count from 1, so a ticket refused as Forbidden is offered at most five times, with four
// waits of 5 s between. Other error codes end it at once.
void AdsManager::redeemCoins(const std::string& ticket, int attempt) {
  Ref<AdsManager> self = this;
  profile::redeemAdvertTicket(
      ticket,
      [self](int64_t coins) {
        spdlog::info("ads: coins video paid; balance {}", coins);
        if (self) self->CompleteRewardedAdToEarnCoins.raise();
      },
      [self, ticket, attempt](const BackendError& e) {
        // The backend pays only after the advert's full length on its own clock, which a
        // shorter video (or a clock apart) may not have reached yet: asked again a few times.
        if (self && e.code == "Forbidden" && attempt < RedeemAttempts) {
          self->after(RedeemRetrySeconds, [self, ticket, attempt] {
            if (self) self->redeemCoins(ticket, attempt + 1);
          });
          return;
        }
        spdlog::warn("ads: the coins video's ticket was refused ({}); nothing paid", e.code);
      });
}

}  // namespace zx::economy
