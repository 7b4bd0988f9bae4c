/*
 * Sends the local player's profile operations to the current device's backend and writes the
 * answers into the record GameManager holds. An operation first looks up the backend client;
 * without one it returns and neither callback runs, except in getPlayerDataRequest, which reports
 * the failure. Successful answers are handled with the asking device made current again. Balances
 * are copied from the answers, not computed here, and the record is written before the caller's
 * callback runs, so that callback already reads the new values.
 */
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

void takeCoins(int64_t coins) {
  myData().SetBackendValue(MyPlayerData::CoinsKey, std::to_string(coins));
}

// Runs `fn` on the device that asked, once its answer arrives.
template <class Fn>
auto onDevice(Fn fn) {
  // The device is taken at the time of the call, because another may be current when the answer
  // arrives. The scope has to be set before fn runs, since fn reaches the record through myData().
  // Only a plain pointer is kept, so the device must outlive the request.
  Device* device = &currentDevice();
  return [device, fn = std::move(fn)](const auto&... answer) {
    DeviceScope scope(*device);
    fn(answer...);
  };
}

BackendFailed failure(const char* request, BackendFailed failed) {
  // The log entry comes first and does not depend on the caller, so a failure is recorded even
  // when `failed` is empty.
  auto log = logBackendFailure(request);
  return [log, failed = std::move(failed)](const BackendError& e) {
    log(e);
    if (failed) failed(e);
  };
}

}  // namespace

// The count is not added to the record: with 100 shown and 50 already booked, the backend answers
// 150, and adding the count as well would give 200.
void addCoinsRequest(int count) {
  spdlog::debug("profile: {} coins booked by the backend; reading the balance", count);
  refreshCoins();
}

void refreshCoins(std::function<void()> done) {
  Backend* backend = deviceBackend("getUserData for the balance");
  if (!backend) return;
  backend->getUserData("", onDevice([done = std::move(done)](const UserData& data) {
                         // Copies just the keys the backend keeps. Other values in the record may
                         // have been changed locally while this request was under way, and an
                         // older answer must not undo them.
                         for (const auto& [key, record] : data)
                           if (MyPlayerData::BackendKeepsKey(key))
                             myData().SetBackendValue(key, record.value);
                         if (done) done();
                       }),
                       logBackendFailure("getUserData for the balance"));
}

void buyPack(const std::string& kind, int index, std::function<void(const PackResult&)> done,
             BackendFailed failed) {
  Backend* backend = deviceBackend("buyPack");
  if (!backend) return;
  // Any kind other than "chat" is filed under the emoji key, while `kind` itself is sent
  // unchanged.
  const char* key = kind == "chat" ? MyPlayerData::ChatsKey : MyPlayerData::EmojiKey;
  backend->buyPack(kind, index, onDevice([key, done = std::move(done)](const PackResult& r) {
                     takeCoins(r.coins);
                     // The answer carries the whole pack list, so it replaces the stored text and
                     // must not be appended to it.
                     myData().SetBackendValue(key, r.packs);
                     if (done) done(r);
                   }),
                   failure("buyPack", std::move(failed)));
}

void updateBoughtChats(int index) { buyPack("chat", index, {}); }

void UpdateBoughtEmojis(int index) { buyPack("emoji", index, {}); }

void setInitNewAccountData(bool fb) {
  auto initial = MyPlayerData::InitialUserData(fb);
  // The copy into a map sorts the values by key, so the order they were built in is not kept. The
  // coins are asked for separately because UpdateUserData does not send keys the backend keeps.
  myData().UpdateUserData(MyPlayerData::Changes(initial.begin(), initial.end()));
  Backend* backend = deviceBackend("initialCoins");
  if (!backend) return;
  backend->initialCoins(onDevice([](int64_t coins) { takeCoins(coins); }),
                        logBackendFailure("initialCoins"));
}

void spinWheel(const std::string& mode, const std::string& ticket,
               std::function<void(const WheelResult&)> done, BackendFailed failed) {
  Backend* backend = deviceBackend("spinWheel");
  if (!backend) return;
  backend->spinWheel(mode, ticket, onDevice([done = std::move(done)](const WheelResult& r) {
                       // An empty time leaves the stored one in place.
                       if (!r.lastFreeTime.empty())
                         myData().SetBackendValue(MyPlayerData::FortuneWheelLastFreeKey,
                                                  r.lastFreeTime);
                       if (done) done(r);
                     }),
                     failure("spinWheel", std::move(failed)));
}

void takeBalance(int64_t coins) { takeCoins(coins); }

void startRewardedAdvert(const std::string& kind, std::function<void(const RewardTicket&)> done,
                         BackendFailed failed) {
  Backend* backend = deviceBackend("advertTicket");
  if (!backend) return;
  // The record stays as it is; the ticket goes only to `done`, so the caller must hold it until it
  // is spent.
  backend->advertTicket(kind, onDevice([done = std::move(done)](const RewardTicket& t) {
                          if (done) done(t);
                        }),
                        failure("advertTicket", std::move(failed)));
}

void redeemAdvertTicket(const std::string& ticket, std::function<void(int64_t coins)> done,
                        BackendFailed failed) {
  Backend* backend = deviceBackend("redeemAdvertTicket");
  if (!backend) return;
  backend->redeemAdvertTicket(ticket, onDevice([done = std::move(done)](int64_t coins) {
                                takeCoins(coins);
                                if (done) done(coins);
                              }),
                              failure("redeemAdvertTicket", std::move(failed)));
}

void submitNamePhrase(const std::string& phrase, std::function<void(int64_t coins)> done,
                      BackendFailed failed) {
  Backend* backend = deviceBackend("submitNamePhrase");
  if (!backend) return;
  backend->submitNamePhrase(phrase, onDevice([done = std::move(done)](int64_t coins) {
                              takeCoins(coins);
                              if (done) done(coins);
                            }),
                            failure("submitNamePhrase", std::move(failed)));
}

// `id` chooses whose data is read, but the initial values are written for the logged-in player, so
// it must be that player's id. A failed read is only logged and never treated as a new account.
void CheckIfFirstTitleLogin(const std::string& id, bool fb) {
  Backend* backend = deviceBackend("getUserData for the first-login check");
  if (!backend) return;
  Device* device = &currentDevice();
  backend->getUserData(
      id,
      [device, fb](const UserData& data) {
        // Only the key's presence counts, not its value.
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
    // Runs inside this call, before it returns, so the caller must be ready for `failed` at once.
    if (failed) failed(BackendError{"NoBackend", "the device has no backend client"});
    return;
  }
  Device* device = &currentDevice();
  auto log = logBackendFailure("getUserData of the local player");
  backend->getUserData(
      "",
      [device, loaded = std::move(loaded)](const UserData& data) {
        DeviceScope scope(*device);
        // Replaces the whole record, so local values the answer lacks are gone. The scope must
        // already be set, because building the local record also sets the current device's name
        // and avatar.
        GameManager::Instance().myPlayerData = MyPlayerData(data, true);
        if (loaded) loaded();
      },
      [log, failed = std::move(failed)](const BackendError& e) {
        log(e);
        if (failed) failed(e);
      });
}

}  // namespace zx::profile
