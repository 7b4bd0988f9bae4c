#pragma once
// Identifiers of the outside services and the coin cheat phrase. They differ per deployment, so
// they come from the environment or a key=value file rather than from the code:
//
//   ZANDORIX_BACKEND_TITLE_ID   5 letters or digits            game backend title
//   ZANDORIX_REALTIME_APP_ID    GUID 8-4-4-4-12 (hex)           realtime room service
//   ZANDORIX_CHAT_APP_ID        GUID, default: the realtime id  realtime chat service
//   ZANDORIX_ITUNES_APP_ID      11 digits                       the other platform's store
//   ZANDORIX_ANDROID_PACKAGE    dotted package name             store links
//   ZANDORIX_ADD_COINS_PHRASE   14 characters                   nickname cheat phrase
//   ZANDORIX_SOCIAL_URL         http(s)://host[:port], or empty  social provider; empty: the game
//   server ZANDORIX_SOCIAL_APP_ID      1-64 letters, digits, '-', '_'   the game's id at the social
//   network
//   ZANDORIX_LOGIN_TIMEOUT_S    seconds, 1 to 600, default 20   a login's limit until the menu
//   ZANDORIX_ADS_FILL_PERCENT   0 to 100, default 100            house adverts: loads that fill
//   ZANDORIX_ADS_FAIL_LOADS     0 to 1000, default 0             house adverts: first loads of
//                                                                every unit that fail
//
// ZANDORIX_CONFIG names an optional file with the same keys ("KEY=value" lines, '#' comments).
// The environment wins over the file; a value of the wrong form is ignored with a log line.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace zx {

struct ServiceSettings {
  std::string BackendTitleID;
  std::string RealtimeAppID;
  std::string ChatAppID;
  std::string ITunesAppID;
  std::string AndroidPackageName;
  std::string addCoinsHackString;
  std::string SocialUrl;
  std::string SocialAppID;
  float LoginTimeoutSeconds = 20.0f;
  int AdsFillPercent = 100;
  int AdsFailFirstLoads = 0;
};

// Reads one environment variable; nullopt when unset.
using EnvLookup = std::function<std::optional<std::string>(std::string_view name)>;

// The settings from `env` (and the file it names in ZANDORIX_CONFIG) over the built-in defaults.
ServiceSettings loadServiceSettings(const EnvLookup& env);
// The same over the process environment.
ServiceSettings loadServiceSettingsFromProcess();
ServiceSettings defaultServiceSettings();

// "KEY=value" lines; blank lines and '#' comments skipped, whitespace around key and value
// trimmed. nullopt when the file cannot be read.
std::optional<std::map<std::string, std::string>> readKeyValueFile(const std::string& path);

// The forms the values must have.
bool isTitleId(std::string_view s);
bool isGuid(std::string_view s);
bool isStoreAppId(std::string_view s);
bool isPackageName(std::string_view s);
bool isCoinsPhrase(std::string_view s);
bool isSocialUrl(std::string_view s);
bool isSocialAppId(std::string_view s);
// Seconds of a login's limit: a decimal number from 1 to 600; nullopt otherwise.
std::optional<float> parseLoginTimeout(std::string_view s);
// A decimal from lo to hi, digits only; nullopt otherwise.
std::optional<int> parseIntInRange(std::string_view s, int lo, int hi);

}  // namespace zx
