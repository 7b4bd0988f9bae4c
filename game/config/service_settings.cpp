/*
 * Builds the settings in layers: the built-in defaults, then the values of an optional file, with
 * the environment taking precedence over that file. Text settings run through one table that pairs
 * a variable with its member and its form check; the numeric ones are parsed afterwards. A value
 * replaces its default only after passing its check, so loading always returns a full set and
 * reports bad input through the log alone.
 */
#include "game/config/service_settings.h"

#include <spdlog/spdlog.h>

#include <cctype>
#include <cstdlib>
#include <fstream>

#include "rules/text_rules.h"

namespace zx {
namespace {

constexpr std::string_view kConfigFileVar = "ZANDORIX_CONFIG";
constexpr std::string_view kLoginTimeoutVar = "ZANDORIX_LOGIN_TIMEOUT_S";
constexpr std::string_view kAdsFillVar = "ZANDORIX_ADS_FILL_PERCENT";
constexpr std::string_view kAdsFailVar = "ZANDORIX_ADS_FAIL_LOADS";

// The casts matter: the <cctype> functions are undefined for negative values, which a plain char
// can hold for bytes above 0x7F.
bool isHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }
bool isDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }
bool isAlnum(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }

// Returns a view into the caller's text, so that text must outlive the result.
std::string_view trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

struct Field {
  std::string_view var;
  // A pointer to member, which lets one loop write any of the text settings.
  std::string ServiceSettings::*member;
  bool (*valid)(std::string_view);
};

// A new text setting needs a row here; the same table tells fileValues which keys are known.
const Field kFields[] = {
    {"ZANDORIX_BACKEND_TITLE_ID", &ServiceSettings::BackendTitleID, isTitleId},
    {"ZANDORIX_REALTIME_APP_ID", &ServiceSettings::RealtimeAppID, isGuid},
    {"ZANDORIX_CHAT_APP_ID", &ServiceSettings::ChatAppID, isGuid},
    {"ZANDORIX_ITUNES_APP_ID", &ServiceSettings::ITunesAppID, isStoreAppId},
    {"ZANDORIX_ANDROID_PACKAGE", &ServiceSettings::AndroidPackageName, isPackageName},
    {"ZANDORIX_ADD_COINS_PHRASE", &ServiceSettings::addCoinsHackString, isCoinsPhrase},
    {"ZANDORIX_SOCIAL_URL", &ServiceSettings::SocialUrl, isSocialUrl},
    {"ZANDORIX_SOCIAL_APP_ID", &ServiceSettings::SocialAppID, isSocialAppId},
};

// No file named, or an unreadable one, gives an empty map, and loading goes on without it.
std::map<std::string, std::string> fileValues(const EnvLookup& env) {
  auto path = env(kConfigFileVar);
  if (!path || path->empty()) return {};
  auto values = readKeyValueFile(*path);
  if (!values) {
    spdlog::error("settings: cannot read config file {}; using the environment and defaults",
                  *path);
    return {};
  }
  for (const auto& [key, value] : *values) {
    bool known = false;
    for (const auto& f : kFields) known = known || f.var == key;
    // The numeric settings have no row in kFields, so their keys are named here. An unknown key is
    // only reported: it stays in the map, where no lookup asks for it.
    known = known || key == kLoginTimeoutVar || key == kAdsFillVar || key == kAdsFailVar;
    if (!known) spdlog::warn("settings: unknown key {} in {}", key, *path);
  }
  return *values;
}

// The chat id follows the realtime id unless it is set itself.
bool applyField(ServiceSettings& out, const Field& f, const std::optional<std::string>& value) {
  // False means that the default stands, whether the value was absent or refused;
  // loadServiceSettings relies on this for the chat id.
  if (!value) return false;
  if (!f.valid(*value)) {
    spdlog::warn("settings: {} has the wrong form; keeping the default", f.var);
    return false;
  }
  out.*f.member = *value;
  return true;
}

}  // namespace

bool isTitleId(std::string_view s) {
  if (s.size() != 5) return false;
  for (char c : s)
    if (!isAlnum(c)) return false;
  return true;
}

bool isGuid(std::string_view s) {
  if (s.size() != 36) return false;
  for (size_t i = 0; i < s.size(); ++i) {
    // Groups of 8-4-4-4-12 put the dashes at 8, 13, 18 and 23.
    bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash ? s[i] != '-' : !isHex(s[i])) return false;
  }
  return true;
}

bool isStoreAppId(std::string_view s) {
  if (s.size() != 11) return false;
  for (char c : s)
    if (!isDigit(c)) return false;
  return true;
}

bool isPackageName(std::string_view s) {
  if (s.empty() || s.front() == '.' || s.back() == '.' || s.find('.') == std::string_view::npos)
    return false;
  // Starting from a dot makes the first character the start of a segment: "1a.b" fails on its
  // digit, as "a..b" fails on its second dot.
  char prev = '.';
  for (char c : s) {
    if (c == '.') {
      if (prev == '.') return false;
    } else if (!(isAlnum(c) || c == '_') || (prev == '.' && isDigit(c))) {
      return false;
    }
    prev = c;
  }
  return true;
}

std::optional<float> parseLoginTimeout(std::string_view s) {
  const std::string text(trim(s));
  // A size changed by trimming means whitespace at an end. It is refused here because strtod would
  // skip the leading kind.
  if (text.empty() || text.size() != s.size()) return std::nullopt;
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  // The end check refuses leftovers, as in "20s". The range is written as a negated "inside" test
  // so that NaN, which strtod accepts, fails it too.
  if (end != text.c_str() + text.size() || !(v >= 1 && v <= 600)) return std::nullopt;
  return static_cast<float>(v);
}

std::optional<int> parseIntInRange(std::string_view s, int lo, int hi) {
  // Nine digits reach at most 999999999, which fits a 32-bit int, so the loop below cannot
  // overflow.
  if (s.empty() || s.size() > 9) return std::nullopt;
  int v = 0;
  for (char c : s) {
    if (!isDigit(c)) return std::nullopt;
    v = v * 10 + (c - '0');
  }
  if (v < lo || v > hi) return std::nullopt;
  return v;
}

bool isCoinsPhrase(std::string_view s) {
  return rules::codePointCount(s) == 14 && trim(s).size() == s.size();
}

bool isSocialUrl(std::string_view s) {
  if (s.empty()) return true;
  // The scheme is matched in lower case only. An '@' anywhere after it refuses the value, in the
  // path as well as before the host.
  const std::string_view rest = s.starts_with("https://")  ? s.substr(8)
                                : s.starts_with("http://") ? s.substr(7)
                                                           : "";
  if (rest.empty() || rest.front() == '/' || rest.find('@') != std::string_view::npos) return false;
  // Leaves the printable ASCII range 0x21 to 0x7E: no spaces, control characters or bytes of other
  // alphabets.
  for (char c : s)
    if (static_cast<unsigned char>(c) <= 0x20 || static_cast<unsigned char>(c) >= 0x7F)
      return false;
  return true;
}

bool isSocialAppId(std::string_view s) {
  if (s.empty() || s.size() > 64) return false;
  for (char c : s)
    if (!isAlnum(c) && c != '-' && c != '_') return false;
  return true;
}

ServiceSettings defaultServiceSettings() {
  ServiceSettings s;
  s.BackendTitleID = "5E7A2";
  s.RealtimeAppID = "6b1f3c2e-9a47-4d5b-8e21-0c7f5a9d3b64";
  s.ChatAppID = s.RealtimeAppID;
  s.ITunesAppID = "10452783619";
  s.AndroidPackageName = "com.morvane.zandorixgame";
  s.addCoinsHackString = "zandorix-coins";
  s.SocialAppID = "zandorix-dev";
  return s;
}

std::optional<std::map<std::string, std::string>> readKeyValueFile(const std::string& path) {
  std::ifstream in(path);
  if (!in) return std::nullopt;
  std::map<std::string, std::string> out;
  std::string line;
  int lineNo = 0;
  while (std::getline(in, line)) {
    ++lineNo;
    auto text = trim(line);
    if (text.empty() || text.front() == '#') continue;
    // The first '=' splits the line, so a value may hold more of them: "A=b=c" gives the key "A"
    // and the value "b=c".
    auto eq = text.find('=');
    if (eq == std::string_view::npos) {
      spdlog::warn("settings: {}:{} has no '='; skipped", path, lineNo);
      continue;
    }
    // Copied into strings because the views point into line, which the next getline overwrites. A
    // repeated key keeps its last value.
    out[std::string(trim(text.substr(0, eq)))] = std::string(trim(text.substr(eq + 1)));
  }
  return out;
}

ServiceSettings loadServiceSettings(const EnvLookup& env) {
  auto file = fileValues(env);
  auto lookup = [&](std::string_view var) -> std::optional<std::string> {
    // A variable that is set hides the file's entry even when its value is later refused; the
    // default then applies, not the file.
    if (auto v = env(var)) return v;
    if (auto it = file.find(std::string(var)); it != file.end()) return it->second;
    return std::nullopt;
  };
  ServiceSettings s = defaultServiceSettings();
  bool chatSet = false;
  for (const auto& f : kFields) {
    bool set = applyField(s, f, lookup(f.var));
    if (f.member == &ServiceSettings::ChatAppID) chatSet = set;
  }
  // Done after the loop, once the realtime id is final. With only ZANDORIX_REALTIME_APP_ID set,
  // both ids take that value; a refused chat id follows it too.
  if (!chatSet) s.ChatAppID = s.RealtimeAppID;
  if (auto text = lookup(kLoginTimeoutVar)) {
    if (auto seconds = parseLoginTimeout(*text))
      s.LoginTimeoutSeconds = *seconds;
    else
      spdlog::warn("settings: {} has the wrong form; keeping the default", kLoginTimeoutVar);
  }
  // Writes out only on success, so the member's initial value serves as the default.
  auto readInt = [&](std::string_view var, int lo, int hi, int& out) {
    auto text = lookup(var);
    if (!text) return;
    if (auto v = parseIntInRange(*text, lo, hi))
      out = *v;
    else
      spdlog::warn("settings: {} has the wrong form; keeping the default", var);
  };
  readInt(kAdsFillVar, 0, 100, s.AdsFillPercent);
  readInt(kAdsFailVar, 0, 1000, s.AdsFailFirstLoads);
  return s;
}

ServiceSettings loadServiceSettingsFromProcess() {
  return loadServiceSettings([](std::string_view name) -> std::optional<std::string> {
    // getenv needs a terminated string, which a string_view does not promise; hence the temporary
    // copy.
    const char* v = std::getenv(std::string(name).c_str());
    if (!v) return std::nullopt;
    return std::string(v);
  });
}

}  // namespace zx
