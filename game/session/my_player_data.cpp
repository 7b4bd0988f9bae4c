/*
 * Reads and changes a player's profile, a map from keys to texts. Getters go through value() and
 * turn a missing or malformed entry into a fallback, so callers never handle absence themselves.
 * Changes are written to the local map before the backend is asked, and one of the two update
 * paths undoes them when the request fails. Building the local player's record also fills the name
 * and avatar in GameManager.
 */
#include "game/session/my_player_data.h"

#include <spdlog/spdlog.h>

#include <charconv>
#include <climits>

#include "game/config/static_strings.h"
#include "game/session/device_backend.h"
#include "game/session/game_manager.h"
#include "game/session/static_game_variables_controller.h"
#include "platform/engine.h"

namespace zx {
namespace {

// On an unusable index avatarMy keeps whatever it held. With 12 pictures the accepted numbers are
// 0 to 11. The Facebook picture is read at this moment, so it has to be in GameManager before the
// record is built.
void setMyAvatar(GameManager& gm, const std::string& index) {
  if (index == MyPlayerData::FacebookAvatarIndex) {
    gm.avatarMy = gm.facebookAvatar;
    return;
  }
  auto parsed = parseProfileInt(index);
  auto* holder = StaticGameVariablesController::find();
  if (!parsed || !holder) {
    spdlog::warn("profile: avatar index '{}' not usable; avatar left unset", index);
    return;
  }
  if (*parsed < 0 || static_cast<size_t>(*parsed) >= holder->avatars.size()) {
    spdlog::warn("profile: avatar index {} outside {} pictures; avatar left unset", *parsed,
                 holder->avatars.size());
    return;
  }
  gm.avatarMy = holder->avatars[static_cast<size_t>(*parsed)];
}

}  // namespace

std::optional<int> parseProfileInt(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  long long v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // Checked before the range error, because from_chars moves the end past all digits even on
  // overflow: a 30-digit number passes here and is clamped below, while "12x" is refused.
  if (text.empty() || end != text.data() + text.size()) return std::nullopt;
  if (ec == std::errc::result_out_of_range) return text.front() == '-' ? INT_MIN : INT_MAX;
  if (ec != std::errc()) return std::nullopt;
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return static_cast<int>(v);
}

MyPlayerData::MyPlayerData(UserData received, bool myData) : data(std::move(received)) {
  if (!myData) return;
  GameManager& gm = GameManager::Instance();
  setMyAvatar(gm, GetAvatarIndex());
  gm.nameMy = GetPlayerName();
}

// Null both without any data and without the key. The pointer leads into the map itself, so use it
// before the entry can change or go.
const std::string* MyPlayerData::value(const char* key) const {
  if (!data) return nullptr;
  auto it = data->find(key);
  return it == data->end() ? nullptr : &it->second.value;
}

// There are two fallbacks: an absent key gives `missing`, but a text that is not a number gives 0
// whatever `missing` is.
int MyPlayerData::intValue(const char* key, int missing, bool logMissing) const {
  const std::string* text = value(key);
  if (!text) {
    if (logMissing) spdlog::warn("profile: no \"{}\"; reading {}", key, missing);
    return missing;
  }
  auto parsed = parseProfileInt(*text);
  if (!parsed) {
    spdlog::warn("profile: \"{}\" is not a number; reading 0", key);
    return 0;
  }
  return *parsed;
}

std::string MyPlayerData::textValue(const char* key, const char* missing, bool logMissing) const {
  const std::string* text = value(key);
  if (text) return *text;
  if (logMissing) spdlog::warn("profile: no \"{}\"", key);
  return missing;
}

int MyPlayerData::GetCoins() const { return intValue(CoinsKey, 0, false); }
int MyPlayerData::GetTotalEarnings() const { return intValue(TotalEarningsKey, 0, true); }
int MyPlayerData::GetTwoPlayerWins() const { return intValue(TwoPlayerWinsKey, 0, true); }
int MyPlayerData::GetFourPlayerWins() const { return intValue(FourPlayerWinsKey, 0, true); }
// -1 tells "no profile received" apart from a profile with no games played.
int MyPlayerData::GetPlayedGamesCount() const {
  return data ? intValue(GamesPlayedKey, 0, true) : -1;
}
std::string MyPlayerData::GetAvatarIndex() const { return textValue(AvatarIndexKey, "", true); }
std::string MyPlayerData::GetChats() const { return textValue(ChatsKey, "", true); }
std::string MyPlayerData::GetEmoji() const { return textValue(EmojiKey, "error", false); }
std::string MyPlayerData::GetPlayerName() const { return textValue(PlayerName, "Error", false); }

std::string MyPlayerData::GetLastFortuneTime() {
  if (const std::string* text = value(FortuneWheelLastFreeKey)) return *text;
  std::string now = std::to_string(currentDevice().time().localNowTicks());
  UpdateUserData({{FortuneWheelLastFreeKey, now}});
  return now;
}

// Locally only keys already in the map change; none is added. Keys the backend keeps itself are
// then left out of the request: a change of coins and avatar index alters both here but sends the
// avatar index alone, and coins alone send nothing.
void MyPlayerData::UpdateUserData(const Changes& changes) {
  if (data) {
    for (const auto& [key, text] : changes)
      if (auto it = data->find(key); it != data->end()) it->second.value = text;
  }
  Changes sent;
  for (const auto& [key, text] : changes)
    if (!BackendKeepsKey(key)) sent.emplace(key, text);
  if (sent.empty()) return;
  Backend* backend = deviceBackend("updateUserData");
  if (!backend) return;
  backend->updateUserData(
      sent, UserDataPermission::Public, [] { spdlog::debug("backend updateUserData done"); },
      logBackendFailure("updateUserData"));
}

// Remembers the old and new text of each key that really changes, so that a refusal can be undone.
// The request still carries all of `changes`, including those equal to the stored text.
void MyPlayerData::UpdateUserDataOrRollBack(const Changes& changes, BackendFailed rolledBack) {
  Changes before, after;
  for (const auto& [key, text] : changes)
    if (const std::string* old = value(key.c_str()); old && *old != text) {
      before[key] = *old;
      after[key] = text;
    }
  if (data)
    for (const auto& [key, text] : after) (*data)[key].value = text;
  Backend* backend = deviceBackend("updateUserData");
  if (!backend) return;
  backend->updateUserData(
      changes, UserDataPermission::Public, [] { spdlog::debug("backend updateUserData done"); },
      [before, after, rolledBack](const BackendError& e) {
        // The answer comes later, when this object may have been replaced, so the record is looked
        // up afresh instead of capturing `this`.
        auto& record = GameManager::Instance().myPlayerData;
        for (const auto& [key, old] : before) {
          // A value is set back only while it is still the one written here. If a name went from
          // "A" to "B" and then to "C" before the refusal, "C" stays.
          auto it = record.data ? record.data->find(key) : UserData::iterator{};
          if (record.data && it != record.data->end() && it->second.value == after.at(key))
            it->second.value = old;
        }
        spdlog::warn("profile: the backend refused an update ({}: {}); {} value(s) set back",
                     e.code, e.message, before.size());
        if (rolledBack) rolledBack(e);
      });
}

// Unlike UpdateUserData, this adds a missing key and sends nothing.
void MyPlayerData::SetBackendValue(const std::string& key, const std::string& value) {
  if (data) (*data)[key].value = value;
}

bool MyPlayerData::BackendKeepsKey(const std::string& key) {
  return key == CoinsKey || key == ChatsKey || key == EmojiKey || key == FortuneWheelLastFreeKey ||
         key == GamesPlayedKey || key == TotalEarningsKey || key == TwoPlayerWinsKey ||
         key == FourPlayerWinsKey;
}

// The values of a new profile; `fb` decides only the starting coins and the avatar index. The "0"
// of a guest later selects the first picture in setMyAvatar.
MyPlayerData::OrderedValues MyPlayerData::InitialUserData(bool fb) {
  const int coins = fb ? StaticStrings::initCoinsCountFacebook : StaticStrings::initCoinsCountGuest;
  return {
      {TotalEarningsKey, "0"},
      {ChatsKey, ""},
      {EmojiKey, ""},
      {CoinsKey, std::to_string(coins)},
      {AvatarIndexKey, fb ? FacebookAvatarIndex : "0"},
      {GamesPlayedKey, "0"},
      {TwoPlayerWinsKey, "0"},
      {FourPlayerWinsKey, "0"},
      {TitleFirstLoginKey, "1"},
      {FortuneWheelLastFreeKey, std::to_string(currentDevice().time().localNowTicks())},
  };
}

}  // namespace zx
