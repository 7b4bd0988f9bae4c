#include "game/economy/profile_change.h"

#include <spdlog/spdlog.h>

#include <map>
#include <optional>
#include <string>

#include "game/session/device_backend.h"
#include "game/session/game_manager.h"

namespace zx::economy {

namespace {

using Previous = std::map<std::string, std::optional<std::string>>;

// Puts back what the change replaced, unless something newer has replaced it meanwhile.
void rollBack(const MyPlayerData::Changes& changes, const Previous& previous) {
  MyPlayerData& record = GameManager::Instance().myPlayerData;
  if (!record.data) return;
  for (const auto& [key, value] : changes) {
    auto it = record.data->find(key);
    if (it == record.data->end() || it->second.value != value) continue;
    const auto& before = previous.at(key);
    if (before)
      it->second.value = *before;
    else
      record.data->erase(it);
  }
}

}  // namespace

void changeProfile(const MyPlayerData::Changes& changes, std::function<void()> done,
                   std::function<void(const BackendError&)> failed) {
  MyPlayerData& record = GameManager::Instance().myPlayerData;
  Previous previous;
  if (record.data)
    for (const auto& [key, value] : changes) {
      auto it = record.data->find(key);
      previous[key] = it == record.data->end() ? std::nullopt : std::optional(it->second.value);
      (*record.data)[key].value = value;
    }
  auto refused = [changes, previous, failed](const BackendError& e) {
    spdlog::warn("profile: update refused ({}: {}); local change undone", e.code, e.message);
    rollBack(changes, previous);
    if (failed) failed(e);
  };
  Backend* backend = deviceBackend("updateUserData");
  if (!backend) {
    refused(BackendError{"NoBackend", "the device has no backend client"});
    return;
  }
  backend->updateUserData(
      changes, UserDataPermission::Public,
      [done = std::move(done)] {
        if (done) done();
      },
      std::move(refused));
}

bool coinsCover(int price) {
  return price >= 0 && GameManager::Instance().myPlayerData.GetCoins() >= price;
}

}  // namespace zx::economy
