/*
 * Gathers the settings and artwork for the house adverts and hands the finished service to the
 * device.
 */
#include "apps/zandorix/house_ads_setup.h"

#include <memory>

#include "game/config/static_strings.h"
#include "game/scenes/art/art.h"
#include "game/scenes/economy_windows.h"
#include "services/ads/house_ads.h"

namespace zx::app {

void provideHouseAds(Device& device) {
  // A service already there is kept, so a second call changes nothing.
  if (device.service<AdsClient>()) return;
  services::HouseAdsSettings settings;
  settings.fillPercent = StaticStrings::settings().AdsFillPercent;
  settings.failFirstLoads = StaticStrings::settings().AdsFailFirstLoads;
  services::HouseAdsArt art;
  // Each card's picture name is resolved here; its title and line pass through as they are.
  for (const auto& card : scenes::houseAdvertCards())
    art.cards.push_back({zx::art::picture(card.picture), card.title, card.line});
  art.banner = zx::art::picture("advert_banner");
  art.closeButton = zx::art::picture("advert_close");
  art.dim = zx::art::picture("dialog_dim");
  device.provide<AdsClient>(std::make_shared<services::HouseAds>(device, settings, std::move(art)));
}

}  // namespace zx::app
