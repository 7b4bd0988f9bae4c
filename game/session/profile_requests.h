#pragma once
// The operations that change or load the local player's profile, over
// GameManager::Instance().myPlayerData and the current device's backend client. The
// OnlineManager forwards its operations of the same names here.

#include <functional>
#include <string>

#include "platform/backend.h"

namespace zx::profile {

// The coins are the backend's: every change is one of its named operations below, which answer
// with the balance; the local record then takes it. A request that fails changes nothing here.

// Kept for its callers: the backend has already booked the change they report (a prize of the
// wheel, an advert's reward), so this only reads the balance again. `count` is logged.
void addCoinsRequest(int count);
// Buys the chat / emoji pack at the backend's price; the balance and "Chats" / "Emoji" come from
// the answer. Refused (logged) when owned or not covered.
void updateBoughtChats(int index);
void UpdateBoughtEmojis(int index);
// Sends a new account's values (the social network variant when fb); the starting coins are the
// backend's, asked for once.
void setInitNewAccountData(bool fb);

// --- the coin operations, for the wheel, the adverts and the shop
// Reads "Coins" again from the backend, and the other values only it writes (the statistics a
// match books with its stake and prizes among them).
void refreshCoins(std::function<void()> done = {});
// mode "free", "paid" or "advert" (with a ticket of kind "spin"). The backend draws the sector;
// on the answer the record holds the new "FortuneWheelLastFreeTime"; the balance waits for the
// caller's takeBalance, so that the prize shows when the wheel comes to rest.
void spinWheel(const std::string& mode, const std::string& ticket,
               std::function<void(const WheelResult&)> done, BackendFailed failed = {});
// The balance of a backend answer already in hand, for the record.
void takeBalance(int64_t coins);
// When a rewarded advert starts: its one-time ticket (kind "coins" or "spin").
void startRewardedAdvert(const std::string& kind, std::function<void(const RewardTicket&)> done,
                         BackendFailed failed = {});
// After the advert's full length: pays a "coins" ticket once.
void redeemAdvertTicket(const std::string& ticket, std::function<void(int64_t coins)> done = {},
                        BackendFailed failed = {});
// kind "chat" or "emoji".
void buyPack(const std::string& kind, int index, std::function<void(const PackResult&)> done,
             BackendFailed failed = {});
// The nickname phrase that pays coins where the backend allows it.
void submitNamePhrase(const std::string& phrase, std::function<void(int64_t coins)> done = {},
                      BackendFailed failed = {});
// Reads player `id`'s data; a profile without "TitleFirstLogin" is initialised.
void CheckIfFirstTitleLogin(const std::string& id, bool fb);
// Loads the local player's data into GameManager::myPlayerData as the local record (which also
// sets avatarMy and nameMy), then calls `loaded`. On failure only `failed` (and the log) hear of
// it; without a backend client `failed` runs at once with the code "NoBackend".
void getPlayerDataRequest(std::function<void()> loaded = {},
                          std::function<void(const BackendError&)> failed = {});

}  // namespace zx::profile
