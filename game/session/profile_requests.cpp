#include "game/session/profile_requests.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <climits>
#include <map>

#include "game/session/device_backend.h"
#include "game/session/game_manager.h"
#include "game/session/pack_list.h"

namespace zx::profile {
namespace {

MyPlayerData& myData() { return GameManager::Instance().myPlayerData; }

int clampedSum(int a, int b) {
  long long sum = static_cast<long long>(a) + b;
  if (sum > INT_MAX) return INT_MAX;
  if (sum < INT_MIN) return INT_MIN;
  return static_cast<int>(sum);
}

}  // namespace

void addCoinsRequest(int count) {
  MyPlayerData& data = myData();
  // A spend never takes the balance below zero.
  const int coins = std::max(0, clampedSum(data.GetCoins(), count));
  data.UpdateUserData({{MyPlayerData::CoinsKey, std::to_string(coins)}});
}

void updateBoughtChats(int index) {
  MyPlayerData& data = myData();
  data.UpdateUserData({{MyPlayerData::ChatsKey, data.GetChats() + packListItem(index)}});
}

void UpdateBoughtEmojis(int index) {
  MyPlayerData& data = myData();
  data.UpdateUserData({{MyPlayerData::EmojiKey, data.GetEmoji() + packListItem(index)}});
}

void setInitNewAccountData(bool fb) {
  auto initial = MyPlayerData::InitialUserData(fb);
  myData().UpdateUserData(MyPlayerData::Changes(initial.begin(), initial.end()));
}

void CheckIfFirstTitleLogin(const std::string& id, bool fb) {
  Backend* backend = deviceBackend("getUserData for the first-login check");
  if (!backend) return;
  Device* device = &currentDevice();
  backend->getUserData(
      id,
      [device, fb](const UserData& data) {
        if (data.count(MyPlayerData::TitleFirstLoginKey)) return;
        DeviceScope scope(*device);
        setInitNewAccountData(fb);
      },
      logBackendFailure("getUserData for the first-login check"));
}

void getPlayerDataRequest(std::function<void()> loaded,
                          std::function<void(const BackendError&)> failed) {
  Backend* backend = deviceBackend("getUserData of the local player");
  if (!backend) {
    if (failed) failed(BackendError{"NoBackend", "the device has no backend client"});
    return;
  }
  Device* device = &currentDevice();
  auto log = logBackendFailure("getUserData of the local player");
  backend->getUserData(
      "",
      [device, loaded = std::move(loaded)](const UserData& data) {
        DeviceScope scope(*device);
        GameManager::Instance().myPlayerData = MyPlayerData(data, true);
        if (loaded) loaded();
      },
      [log, failed = std::move(failed)](const BackendError& e) {
        log(e);
        if (failed) failed(e);
      });
}

}  // namespace zx::profile
