#pragma once
// House adverts: the advertising service served on the device itself. A load takes a moment and
// then finds an advert or not (the fill rate; the first loads of every unit can be made to fail),
// so the game's back-off, readiness checks and reward paths run for real. What is shown:
//   interstitial  a promotional card over the screen; its close button appears after a few
//                 seconds
//   rewarded      a card with a visible countdown; the reward comes only when it reaches zero,
//                 closing earlier pays nothing
//   banner        a strip at the bottom of the screen, reloaded now and then
// The pictures and texts are given by whoever sets the device up (the art belongs to the game).

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ads.h"
#include "platform/engine.h"

namespace zx::services {

struct HouseAdsSettings {
  int fillPercent = 100;            // share of loads that find an advert, 0 to 100
  int failFirstLoads = 0;           // the first n loads of every unit fail
  float loadSeconds = 0.5f;         // how long a load takes
  float closeAfterSeconds = 3.0f;   // interstitial: until its close button shows
  float rewardedSeconds = 5.0f;     // rewarded: how long it must be watched
  float bannerRefreshSeconds = 30;  // banner: a new load this often while it exists
};

struct HouseAdCard {
  PictureRef picture;
  std::string title, line;
};

struct HouseAdsArt {
  std::vector<HouseAdCard> cards;  // shown in turn
  PictureRef banner, closeButton, dim;
  std::string bannerLine = "A free spin of the wheel every six hours!";
};

class HouseAds : public AdsClient {
 public:
  static constexpr const char* AdvertObjectName = "HouseAdvert";
  static constexpr const char* BannerObjectName = "HouseBanner";

  HouseAds(Device& device, HouseAdsSettings settings, HouseAdsArt art);
  ~HouseAds() override;

  void addListener(AdsListener& listener) override;
  void removeListener(AdsListener& listener) override;
  void initialize(const std::string& sdkKey) override;
  void createBanner(const std::string& unitId, Color background) override;
  void showBanner(const std::string& unitId) override;
  void hideBanner(const std::string& unitId) override;
  bool bannerShown() const override;
  void load(AdKind kind, const std::string& unitId) override;
  bool isReady(AdKind kind, const std::string& unitId) const override;
  void show(AdKind kind, const std::string& unitId) override;

  // Tests: loads started so far, per unit.
  int loadsStarted(const std::string& unitId) const;
  const HouseAdsSettings& settings() const { return settings_; }

  // The advert on the screen: its view reports back through these.
  void advertClosed(AdKind kind, const std::string& unitId);
  void advertClicked(AdKind kind, const std::string& unitId);
  void rewardEarned(const std::string& unitId);

 private:
  struct Unit {
    bool loading = false, ready = false;
    int loads = 0;
  };
  template <class F>
  void notify(F&& f);
  void finishLoad(AdKind kind, const std::string& unitId);
  void loadBanner();
  SceneObject& makeAdvert(AdKind kind, const std::string& unitId);

  Device& device_;
  HouseAdsSettings settings_;
  HouseAdsArt art_;
  std::vector<AdsListener*> listeners_;
  std::map<std::string, Unit> units_;
  std::string bannerUnit_;
  Color bannerBackground_;
  Ref<SceneObject> banner_;
  Ref<SceneObject> advert_;
  size_t nextCard_ = 0;
  // Timed calls die with the service: each holds a weak token.
  std::shared_ptr<char> alive_ = std::make_shared<char>(0);
};

}  // namespace zx::services
