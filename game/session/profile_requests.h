#pragma once
// The operations that change or load the local player's profile, over
// GameManager::Instance().myPlayerData and the current device's backend client. The
// OnlineManager forwards its operations of the same names here.

#include <functional>
#include <string>

#include "platform/backend.h"

namespace zx::profile {

// "Coins" = GetCoins() + count; a negative count spends. The sum is clamped to the int range and
// never below zero.
void addCoinsRequest(int count);
// Appends the pack's item to "Chats" / "Emoji".
void updateBoughtChats(int index);
void UpdateBoughtEmojis(int index);
// Sends a new account's values (the social network variant when fb).
void setInitNewAccountData(bool fb);
// Reads player `id`'s data; a profile without "TitleFirstLogin" is initialised.
void CheckIfFirstTitleLogin(const std::string& id, bool fb);
// Loads the local player's data into GameManager::myPlayerData as the local record (which also
// sets avatarMy and nameMy), then calls `loaded`. On failure only `failed` (and the log) hear of
// it; without a backend client `failed` runs at once with the code "NoBackend".
void getPlayerDataRequest(std::function<void()> loaded = {},
                          std::function<void(const BackendError&)> failed = {});

}  // namespace zx::profile
