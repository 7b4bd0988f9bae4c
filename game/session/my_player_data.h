#pragma once
// The player profile: the backend's user data (key to text) as last received, with typed
// queries and the one way to change it, UpdateUserData. The local player's record is
// GameManager::myPlayerData; every seat of a match carries one too (invented for bots).
//
// Queries never throw: a missing key or text that is not a number gives a neutral value
// (0 or "") and a log line, except where a query names its own fallback.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/backend.h"

namespace zx {

class MyPlayerData {
 public:
  // Profile keys on the backend.
  static constexpr const char* TitleFirstLoginKey = "TitleFirstLogin";
  static constexpr const char* TotalEarningsKey = "TotalEarnings";
  static constexpr const char* GamesPlayedKey = "GamesPlayed";
  static constexpr const char* TwoPlayerWinsKey = "TwoPlayerWins";
  static constexpr const char* FourPlayerWinsKey = "FourPlayerWins";
  static constexpr const char* PlayerName = "PlayerName";
  static constexpr const char* CoinsKey = "Coins";
  static constexpr const char* DiamondsKey = "Diamonds";
  static constexpr const char* ChatsKey = "Chats";
  static constexpr const char* EmojiKey = "Emoji";
  static constexpr const char* AvatarIndexKey = "AvatarIndex";
  static constexpr const char* FortuneWheelLastFreeKey = "FortuneWheelLastFreeTime";
  // "AvatarIndex" value meaning the social network's profile picture.
  static constexpr const char* FacebookAvatarIndex = "fb";

  using Changes = std::map<std::string, std::string>;
  // Key and value pairs in the order they are built.
  using OrderedValues = std::vector<std::pair<std::string, std::string>>;

  // A record without data.
  MyPlayerData() = default;
  // Wraps received data. For the local player's record (myData) it also sets
  // GameManager::avatarMy and nameMy of the current device.
  MyPlayerData(UserData data, bool myData);

  bool hasData() const { return data.has_value(); }
  bool hasKey(const std::string& key) const { return data && data->count(key) != 0; }

  int GetCoins() const;  // 0 without data or key
  int GetTotalEarnings() const;
  int GetTwoPlayerWins() const;
  int GetFourPlayerWins() const;
  int GetPlayedGamesCount() const;  // -1 without data
  std::string GetAvatarIndex() const;
  std::string GetChats() const;
  std::string GetEmoji() const;       // "error" without the key
  std::string GetPlayerName() const;  // "Error" without the key
  // Without the key: now in ticks, also sent to the backend.
  std::string GetLastFortuneTime();

  // Changes the keys this record already has at once, then sends `changes` to the backend with
  // public read permission, except the keys the backend keeps itself (BackendKeepsKey): those
  // change only through its coin operations, and only locally here. Failures are only logged;
  // keys new to this record appear locally with the next fetch.
  void UpdateUserData(const Changes& changes);
  // For the local player's record (GameManager::myPlayerData): as UpdateUserData, but when the
  // backend refuses, every key it changed locally goes back to its old value (unless something
  // changed it again meanwhile), with a log line, and then `rolledBack` hears of the failure.
  void UpdateUserDataOrRollBack(const Changes& changes, BackendFailed rolledBack = {});

  // A value the backend answered with (a balance, a pack list): set here, added when missing.
  // Nothing is sent.
  void SetBackendValue(const std::string& key, const std::string& value);

  // "Coins", the pack lists, the wheel's last free time and the match statistics (games played,
  // wins, earnings, booked with a match's stake and prizes): written by the backend only.
  static bool BackendKeepsKey(const std::string& key);

  // A new account's values, in the order they are sent; ticks from the current device's clock.
  static OrderedValues InitialUserData(bool fb);

  // What the backend returned; absent for a record without data.
  std::optional<UserData> data;

 private:
  const std::string* value(const char* key) const;
  int intValue(const char* key, int missing, bool logMissing) const;
  std::string textValue(const char* key, const char* missing, bool logMissing) const;
};

// Parses decimal text the way profile values are written. Non-numeric text gives nullopt;
// values beyond int are clamped to its range.
std::optional<int> parseProfileInt(std::string_view text);

}  // namespace zx
