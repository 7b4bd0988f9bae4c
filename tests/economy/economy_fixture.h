#pragma once
// One headless device for the economy: the in-memory backend logged in as "me" with a profile,
// the emoji holder, house adverts that load in half a second, the advert controller, and the
// message dialog caught in a list.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/headless/headless.h"
#include "game/economy/ads_manager.h"
#include "game/economy/message_dialog.h"
#include "game/scenes/art/art.h"
#include "game/scenes/art/art_sets.h"
#include "game/scenes/economy_windows.h"
#include "game/scenes/screens.h"
#include "game/session/game_manager.h"
#include "game/session/static_game_variables_controller.h"
#include "services/ads/house_ads.h"
#include "tests/support/fake_backend.h"

namespace zx::testing {

// The built-in emoji pictures, as the client sets every device up.
inline void addEmojiHolder(Device& device) {
  DeviceScope scope(device);
  auto& holder = device.scene().create(std::string(StaticGameVariablesController::ObjectName));
  holder.keepAcrossScreens();
  auto& vars = holder.add<StaticGameVariablesController>();
  for (int i = 0; i < art::kEmojiPacks * art::kEmojiPerPack; ++i)
    vars.emoji.push_back(art::picture(art::emojiName(i)));
  vars.emojiPerPack = art::kEmojiPerPack;
  vars.packsCount = art::kEmojiPacks;
}

class EconomyDevice {
 public:
  headless::Runtime runtime{1.f / 30};
  EngineDevice& device;
  std::shared_ptr<FakeBackend> backend = std::make_shared<FakeBackend>();
  std::shared_ptr<services::HouseAds> ads;
  std::vector<std::string> dialogs;

  explicit EconomyDevice(FakeBackend::Changes profile = {{"Coins", "5000"},
                                                         {"Chats", ""},
                                                         {"Emoji", ""}},
                         services::HouseAdsSettings adsSettings = {})
      : device(runtime.add(DeviceConfig{"phone", "", 5})) {
    device.provide<Backend>(backend);
    backend->addPlayer("me", profile);
    backend->loginAs("me");
    ads = std::make_shared<services::HouseAds>(device, adsSettings, services::HouseAdsArt{});
    device.provide<AdsClient>(ads);
    DeviceScope scope(device);
    scenes::registerAllScreens(device);
    addEmojiHolder(device);
    reloadProfile();
    scenes::ensureAdsManager(device);
    economy::setMessageDialog([this](const std::string& text) { dialogs.push_back(text); });
    runtime.step();
  }

  // The local record as the backend holds it now.
  void reloadProfile() {
    DeviceScope scope(device);
    UserData data;
    for (auto& [k, rec] : backend->store().find("me")->data) data[k] = rec;
    GameManager::Instance().myPlayerData.data = data;
  }
  MyPlayerData& profile() {
    DeviceScope scope(device);
    return GameManager::Instance().myPlayerData;
  }
  std::string stored(const std::string& key) { return backend->value("me", key).value_or("?"); }
  economy::AdsManager& adsManager() { return *economy::AdsManager::instance(device); }
  void advance(double seconds) { runtime.advance(seconds); }
  bool press(SceneObject* o) {
    DeviceScope scope(device);
    return o && o->get<Button>() && o->get<Button>()->press();
  }
  SceneObject* find(std::string_view name) { return device.scene().find(name); }
  int updates() const { return backend->count("updateUserData"); }
};

}  // namespace zx::testing
