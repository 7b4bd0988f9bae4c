/*
 * Fills the player information window from a profile. Both ShowPlayerInfo forms set the buttons,
 * open the window and hand over to FillData, which turns the raw figures into text. The one-time
 * preparation is called from each entry point, because it has to save the layout's picture before
 * the first fill replaces it.
 */
#include "game/menu/player_info_controller.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <climits>
#include <cmath>

#include "game/config/coin_text.h"
#include "game/config/prefs_keys.h"
#include "game/config/static_strings.h"
#include "game/menu/facebook_manager.h"
#include "game/session/game_manager.h"

namespace zx::menu {

std::string winRateText(int won, int played) {
  if (played <= 0 || won <= 0) return "0%";
  // nearbyint follows the current rounding mode, by default half to even: 3 of 8 is 37.5 and gives
  // 38.
  const double rate = std::nearbyint(static_cast<double>(won) / played * 100.0);
  return std::to_string(static_cast<long long>(rate)) + "%";
}

namespace {
// A count or an amount of the profile: below zero is garbage and reads 0, with a log line.
int figure(int value, const char* key) {
  if (value >= 0) return value;
  spdlog::warn("profile: \"{}\" is {}; shown as 0", key, value);
  return 0;
}
}  // namespace

void PlayerInfoController::onCreate() { prepare(); }

// Once, when the layout has set the references: the social button, the four-player figures
// and the picture shown when a player has none.
void PlayerInfoController::prepare() {
  // Without the avatar reference nothing is marked as done, so a later call tries again once the
  // layout has set it.
  if (prepared_ || !avatar) return;
  prepared_ = true;
  const bool social = device().prefs().getString(PrefsKeys::LoggedType) == LoggedTypes::Facebook;
  if (FacebookButton) FacebookButton->setActive(!social && device().service<SocialClient>());
  if (!StaticStrings::isFourPlayerModeEnabled) {
    if (FourPlayerWinsValue) FourPlayerWinsValue->object().setActive(false);
    if (FourPlayerWinsText) FourPlayerWinsText->setActive(false);
  }
  defaultAvatar = avatar->picture;
}

void PlayerInfoController::ShowPlayerInfo(int seat) {
  prepare();
  index = seat;
  if (window) window->setActive(true);
  auto& gm = GameManager::Instance();
  const bool me = seat == 0;
  if (addFriendButton) addFriendButton->setActive(!me);
  if (editProfileButton) editProfileButton->setActive(me);
  if (me) return FillData(gm.avatarMy, gm.nameMy, gm.myPlayerData);
  // An index outside the player list or an empty seat fills in nothing.
  if (seat < 0 || static_cast<size_t>(seat) >= gm.playerObjects.size() || !gm.playerObjects[seat])
    return;
  const PlayerObject& p = *gm.playerObjects[seat];
  FillData(p.avatar, p.name, p.data);
}

void PlayerInfoController::ShowPlayerInfo(PictureRef sprite, const std::string& name,
                                          const MyPlayerData& data) {
  prepare();
  if (editProfileButton) editProfileButton->setActive(false);
  if (addFriendButton) addFriendButton->setActive(true);
  if (window) window->setActive(true);
  FillData(std::move(sprite), name, data);
}

void PlayerInfoController::FillData(PictureRef sprite, const std::string& name,
                                    const MyPlayerData& data) {
  prepare();
  // A player without a picture gets the default, not the picture of the player shown before.
  avatarSprite = sprite ? sprite : defaultAvatar;
  if (avatar) avatar->picture = avatarSprite;
  if (playername) playername->text = name;
  const int played = figure(data.GetPlayedGamesCount(), MyPlayerData::GamesPlayedKey);
  const int two = figure(data.GetTwoPlayerWins(), MyPlayerData::TwoPlayerWinsKey);
  const int four = figure(data.GetFourPlayerWins(), MyPlayerData::FourPlayerWinsKey);
  // The sum is made in long long and then capped, so two huge counts cannot overflow: 2000000000
  // twice gives 2147483647.
  const int won = static_cast<int>(std::min<long long>(INT_MAX, 0LL + two + four));
  // Inconsistent counts are shown as they are, and only the rate is limited: 12 wins of 10 games
  // show 12 won and 100%.
  if (won > played)
    spdlog::warn("profile: {} wins of {} games; the win rate shows 100%", won, played);
  auto set = [](const Ref<Text>& t, std::string s) {
    if (t) t->text = std::move(s);
  };
  set(TotalEarningsValue,
      coinText(figure(data.GetTotalEarnings(), MyPlayerData::TotalEarningsKey)));
  set(GamesPlayedValue, std::to_string(played));
  set(CurrentMoneyValue, coinText(figure(data.GetCoins(), MyPlayerData::CoinsKey)));
  set(GamesWonValue, std::to_string(won));
  set(WinRateValue, winRateText(std::min(won, played), played));
  set(TwoPlayerWinsValue, std::to_string(two));
  set(FourPlayerWinsValue, std::to_string(four));
}

void PlayerInfoController::LoginFacebook() {
  if (auto* fb = FacebookManager::Instance(device())) fb->FBLinkAccount();
}

void PlayerInfoController::Close() {
  if (window) window->setActive(false);
}

}  // namespace zx::menu
