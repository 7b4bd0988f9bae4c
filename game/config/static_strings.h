#pragma once
// The game's fixed configuration: service identifiers, share texts, coin amounts, table stakes,
// chat phrase tables, connection time-outs and the settings keys. A static holder: everything is
// read by name and nothing changes after start-up.
//
// Compile-time values are constants. The service identifiers and the cheat phrase are
// deployment settings (see service_settings.h): they are functions, read together from the
// environment on the first call and fixed for the rest of the process.

#include <array>
#include <string>

#include "game/config/service_settings.h"
#include "rules/offered_tables.h"

namespace zx {

struct StaticStrings {
  StaticStrings() = delete;

  // --- Service identifiers (settings) --------------------------------------------------------
  static const ServiceSettings& settings();
  static const std::string& AndroidPackageName() { return settings().AndroidPackageName; }
  static const std::string& ITunesAppID() { return settings().ITunesAppID; }
  static const std::string& BackendTitleID() { return settings().BackendTitleID; }
  static const std::string& RealtimeAppID() { return settings().RealtimeAppID; }
  static const std::string& ChatAppID() { return settings().ChatAppID; }
  // Submitted as a nickname, it adds coins instead of renaming.
  static const std::string& addCoinsHackString() { return settings().addCoinsHackString; }

  // Store links: the web page for share texts, the in-store page for the rating prompt.
  static constexpr const char* StoreWebLinkPrefix =
      "https://play.google.com/store/apps/details?id=";
  static constexpr const char* StoreAppLinkPrefix = "market://details?id=";
  static std::string storeWebLink() { return StoreWebLinkPrefix + AndroidPackageName(); }
  static std::string storeAppLink() { return StoreAppLinkPrefix + AndroidPackageName(); }

  // --- Texts ---------------------------------------------------------------------------------
  static constexpr const char* notificationTitle = "Zandorix";
  static constexpr const char* notificationMessage = "Get your FREE fortune spin!";
  static constexpr const char* facebookShareLinkTitle =
      "I'm playing Zandorix!. Available on Android and iOS.";
  static constexpr const char* SharePrivateLinkMessage =
      "Join me in Zandorix. My PRIVATE ROOM CODE is:";
  static constexpr const char* SharePrivateLinkMessage2 = "Download Zandorix from:";
  static constexpr const char* ShareScreenShotText =
      "I finished game in Zandorix. It's my score :-) Join me and download Zandorix:";
  static constexpr const char* facebookInviteMessage = "Come play this great game!";
  static constexpr const char* runOutOfTime = "ran out of time";
  static constexpr const char* waitingForOpponent = "Waiting for your opponent";
  static constexpr const char* youAreBreaking = "You start, good luck";
  static constexpr const char* opponentIsBreaking = "is starting";
  static constexpr const char* IWantPlayAgain = "I want to play again!";
  static constexpr const char* cantPlayRightNow = "Can't play right now";
  static constexpr const char* offlineModePlayer1Name = "Player 1";
  static constexpr const char* offlineModePlayer2Name = "Player 2";

  // --- Coins and switches --------------------------------------------------------------------
  static constexpr int initCoinsCountGuest = 5000;
  static constexpr int initCoinsCountFacebook = 20000;
  static constexpr int CoinsForLinkToFacebook = 15000;
  static constexpr int rewardForVideoAd = 250;
  static constexpr int rewardCoinsForFriendInvite = 250;
  static constexpr int rewardCoinsForShareViaFacebook = 50;
  static constexpr bool hideCoinsTabInShop = false;
  static constexpr bool isFourPlayerModeEnabled = true;

  // --- Timing (seconds) ----------------------------------------------------------------------
  static constexpr float WaitTimeUntilStartWithBots = 10.0f;
  // Background time-outs of the room connection: while searching a public match, and otherwise.
  static constexpr float roomDisconnectTimeout = 0.2f;
  static constexpr float roomDisconnectTimeoutLong = 300.0f;
  // During a match: the server keeps a dropped player's seat this long (its default grace
  // period), so the background may last as long without the match being lost.
  static constexpr float roomDisconnectTimeoutInMatch = 60.0f;

  // --- Table stakes (parallel arrays) --------------------------------------------------------
  // The offered stakes themselves are the server's list too (rules/offered_tables.h).
  static constexpr std::array<int, 8> bidValues = [] {
    std::array<int, 8> stakes{};
    static_assert(stakes.size() == rules::kTableStakes.size());
    for (std::size_t i = 0; i < stakes.size(); ++i)
      stakes[i] = static_cast<int>(rules::kTableStakes[i]);
    return stakes;
  }();
  static constexpr std::array<const char*, 8> bidValuesStrings = {"500",  "2000", "10k", "50k",
                                                                  "250k", "1M",   "2M",  "5M"};

  // --- Settings keys: int, 0 (also when absent) on, 1 off ------------------------------------
  static constexpr const char* SoundsKey = "EnableSounds";
  static constexpr const char* VibrationsKey = "EnableVibrations";
  static constexpr const char* NotificationsKey = "EnableNotifications";
  // The two request keys are stored misspelt ("Requestes"): devices already hold them.
  static constexpr const char* FriendsRequestsKey = "EnableFriendsRequestes";
  static constexpr const char* PrivateRoomKey = "EnablePrivateRoomRequestes";
  static constexpr const char* PrefsPlayerRemovedAds = "UserRemovedAds";

  // --- Chat tables ---------------------------------------------------------------------------
  static constexpr std::array<const char*, 18> chatMessages = {"Please don't kill",
                                                               "Play Fast",
                                                               "I will eat you",
                                                               "You are good",
                                                               "Well played",
                                                               "Today is your day",
                                                               "Hehehe",
                                                               "Unlucky",
                                                               "Thanks",
                                                               "Yeah",
                                                               "Remove Blockade",
                                                               "Good Game",
                                                               "Oops",
                                                               "Today is my day",
                                                               "All the best",
                                                               "Hi",
                                                               "Hello",
                                                               "Nice move"};

  // Phrase packs, parallel by pack index.
  static constexpr std::array<const char*, 6> chatNames = {"Motivate", "Emoticons", "Cheers",
                                                           "Gags",     "Laughing",  "Talking"};
  static constexpr std::array<int, 6> chatPrices = {1000, 5000, 10000, 50000, 100000, 250000};
  static constexpr std::array<std::array<const char*, 6>, 6> chatMessagesExtended = {{
      {"Never give up", "You can do it", "I know you have it in you!", "You play like a pro!",
       "You can win now!", "You're great!"},
      {":)", ":(", ":o", ";D", ":P", ":|"},
      {"Keep it going", "Go opponents!", "Fabulastic", "You're awesome", "Best shot ever",
       "That was amazing"},
      {"OMG", "LOL", "ROFL", "O'RLY?!", "CYA", "YOLO"},
      {"Hahaha!!!", "Ho ho ho!!!", "Mwhahahaa", "Jejeje", "Booooo!", "Muuuuuuuhhh!"},
      {"Yes", "No", "I don't know", "Maybe", "Definitely", "Of course"},
  }};

  // Bots' names, by their slot ("_BOT0" ...), so every device of a room names a bot alike; none
  // looks like a player's ("Guest" and digits).
  static constexpr std::array<const char*, 3> botNames = {"Robo Ada", "Robo Max", "Robo Zoe"};
  static const char* botName(int slot) {
    return botNames[static_cast<size_t>(slot >= 0 ? slot : 0) % botNames.size()];
  }

  static constexpr std::array<int, 5> emojisPrices = {1000, 5000, 10000, 50000, 100000};
};

}  // namespace zx
