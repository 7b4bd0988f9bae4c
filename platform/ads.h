#pragma once
// The advertising service as the game sees it: one banner, interstitials and rewarded videos by
// ad unit, each loaded, asked for readiness and shown, with callbacks for every step.
//
// services/ads implements it with house adverts. Game code reaches it as
// currentDevice().service<zx::AdsClient>(); without one, no advert is ever ready.
//
// Threading and callbacks: every method is called on the owning device's thread. Results arrive
// later, never from inside the call, through AdsListener methods on the same device's frame.
// Listeners are not owned; a listener removes itself before it dies.

#include <string>

#include "platform/engine/values.h"

namespace zx {

enum class AdKind { Banner, Interstitial, Rewarded };

constexpr const char* toString(AdKind kind) {
  switch (kind) {
    case AdKind::Banner:
      return "banner";
    case AdKind::Interstitial:
      return "interstitial";
    case AdKind::Rewarded:
      return "rewarded";
  }
  return "?";
}

class AdsListener {
 public:
  virtual ~AdsListener() = default;
  // initialize() finished.
  virtual void onAdsInitialized() {}
  // A load of `unitId` finished: ready to show, or no advert this time (`error` says why).
  virtual void onAdLoaded(AdKind /*kind*/, const std::string& /*unitId*/) {}
  virtual void onAdLoadFailed(AdKind /*kind*/, const std::string& /*unitId*/,
                              const std::string& /*error*/) {}
  // A shown advert is on the screen, could not be shown, or was closed by the player.
  virtual void onAdDisplayed(AdKind /*kind*/, const std::string& /*unitId*/) {}
  virtual void onAdDisplayFailed(AdKind /*kind*/, const std::string& /*unitId*/) {}
  virtual void onAdClicked(AdKind /*kind*/, const std::string& /*unitId*/) {}
  virtual void onAdHidden(AdKind /*kind*/, const std::string& /*unitId*/) {}
  // A rewarded video was watched to its end (before it is closed).
  virtual void onRewardReceived(const std::string& /*unitId*/) {}
};

class AdsClient {
 public:
  virtual ~AdsClient() = default;

  // The advert controller while it lives.
  virtual void addListener(AdsListener& listener) = 0;
  virtual void removeListener(AdsListener& listener) = 0;

  // The advert controller at its start: the account's key, then onAdsInitialized.
  virtual void initialize(const std::string& sdkKey) = 0;

  // Banner: created once at the bottom centre of the screen; the service loads and refreshes it
  // by itself and reports each load.
  virtual void createBanner(const std::string& unitId, Color background) = 0;
  virtual void showBanner(const std::string& unitId) = 0;
  virtual void hideBanner(const std::string& unitId) = 0;
  // Tests and the scene dump: the banner is on the screen.
  virtual bool bannerShown() const = 0;

  // Interstitials and rewarded videos: one load at a time per unit; show() uses up what loaded.
  virtual void load(AdKind kind, const std::string& unitId) = 0;
  virtual bool isReady(AdKind kind, const std::string& unitId) const = 0;
  virtual void show(AdKind kind, const std::string& unitId) = 0;
};

}  // namespace zx
