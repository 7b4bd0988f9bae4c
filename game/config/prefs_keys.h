#pragma once
// Every key the game keeps in the device's preferences store. Each constant is named after its
// key text exactly, so keys that differ only by case ("GamesPlayed", "GamePlayed", "gameplayed")
// stay apart. A user switch deletes them all at once.

#include <array>

#include "game/config/static_strings.h"

namespace zx {

struct PrefsKeys {
  PrefsKeys() = delete;

  // Settings switches (int): 1 off, 0 or absent on.
  static constexpr const char* EnableSounds = StaticStrings::SoundsKey;
  static constexpr const char* EnableVibrations = StaticStrings::VibrationsKey;
  static constexpr const char* EnableNotifications = StaticStrings::NotificationsKey;
  // The two request keys are stored with their old spelling ("...Requestes"): devices hold them.
  static constexpr const char* EnableFriendsRequests = StaticStrings::FriendsRequestsKey;
  static constexpr const char* EnablePrivateRoomRequests = StaticStrings::PrivateRoomKey;
  // The sound level (int) in percent beside the sound switch; absent reads 100.
  static constexpr const char* SoundVolume = "SoundVolume";

  // Login (text). LoggedType is "Guest", "Facebook" or "EmailAccount"; present after a login.
  static constexpr const char* LoggedType = "LoggedType";
  static constexpr const char* unique_identifier = "unique_identifier";
  static constexpr const char* email_account = "email_account";
  // Read only, to migrate a credential an earlier installation left in plain form.
  static constexpr const char* password = "password";
  static constexpr const char* GuestPlayerName = "GuestPlayerName";

  // Counters and markers of the menus and adverts (int).
  static constexpr const char* GamesPlayed = "GamesPlayed";
  static constexpr const char* GamePlayed = "GamePlayed";
  static constexpr const char* Gamestarting = "Gamestarting";
  static constexpr const char* GameRated = "GameRated";
  static constexpr const char* RatingPromptAt = "RatingPromptAt";  // the count it last showed at
  static constexpr const char* RewardedWatched = "RewardedWatched";

  // Fortune wheel. LastFreeTurnTimeTicks is text (ticks); the others int.
  static constexpr const char* LastFreeTurnTimeTicks = "LastFreeTurnTimeTicks";
  static constexpr const char* TurnCost = "TurnCost";
  static constexpr const char* turnwheelcount = "turnwheelcount";
  static constexpr const char* WheelRewardedAds = "WheelRewardedAds";
  static constexpr const char* FreeSpinReminderTicks = "FreeSpinReminderTicks";  // text (ticks)

  // Offline board (int).
  static constexpr const char* gameplayed = "gameplayed";
  static constexpr const char* gamecompleted = "gamecompleted";

  // Both boards (int): the pace of the decorative motion in percent (hops, flights, the die's
  // rattle, a win's sparks); absent reads 100, 0 turns it off. The rules' own timing never changes.
  static constexpr const char* AnimationSpeed = "AnimationSpeed";

  static constexpr std::array<const char*, 25> all = {EnableSounds,
                                                      EnableVibrations,
                                                      EnableNotifications,
                                                      EnableFriendsRequests,
                                                      EnablePrivateRoomRequests,
                                                      LoggedType,
                                                      unique_identifier,
                                                      email_account,
                                                      password,
                                                      GuestPlayerName,
                                                      GamesPlayed,
                                                      GamePlayed,
                                                      Gamestarting,
                                                      GameRated,
                                                      RatingPromptAt,
                                                      RewardedWatched,
                                                      LastFreeTurnTimeTicks,
                                                      TurnCost,
                                                      turnwheelcount,
                                                      WheelRewardedAds,
                                                      FreeSpinReminderTicks,
                                                      gameplayed,
                                                      gamecompleted,
                                                      AnimationSpeed,
                                                      SoundVolume};
};

// The values a login-type key takes.
struct LoggedTypes {
  LoggedTypes() = delete;
  static constexpr const char* Guest = "Guest";
  static constexpr const char* Facebook = "Facebook";
  static constexpr const char* EmailAccount = "EmailAccount";
};

}  // namespace zx
