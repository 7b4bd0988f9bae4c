/*
 * Checks how the service settings are put together: built-in defaults, then the file named by
 * ZANDORIX_CONFIG, then environment variables, where a value of the wrong form counts as absent.
 * Most tests pass the environment in as a lookup function, which keeps the real one out. Two tests
 * set a real process variable, and they remove it again straight after the read.
 */
#include "game/config/service_settings.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "game/config/static_strings.h"

namespace zx {
namespace {

constexpr const char* kGuidA = "0a1b2c3d-4e5f-6789-abcd-ef0123456789";
constexpr const char* kGuidB = "FFFFFFFF-0000-1111-2222-333333333333";

EnvLookup envOf(std::map<std::string, std::string> vars) {
  return [vars = std::move(vars)](std::string_view name) -> std::optional<std::string> {
    auto it = vars.find(std::string(name));
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
}

class TempFile {
 public:
  // The process id and the counter keep names apart between test processes running at once and
  // between files of one run.
  explicit TempFile(const std::string& text)
      : path_(std::filesystem::temp_directory_path() /
              ("zx_settings_" + std::to_string(::getpid()) + "_" + std::to_string(counter_++) +
               ".conf")) {
    // The temporary stream closes at the end of this statement, so the text is written out before
    // the path is used.
    std::ofstream(path_) << text;
  }
  ~TempFile() { std::filesystem::remove(path_); }
  std::string path() const { return path_.string(); }

 private:
  static inline int counter_ = 0;
  std::filesystem::path path_;
};

TEST(ServiceSettings, DefaultsHaveTheRequiredForms) {
  ServiceSettings s = loadServiceSettings(envOf({}));
  EXPECT_TRUE(isTitleId(s.BackendTitleID));
  EXPECT_TRUE(isGuid(s.RealtimeAppID));
  EXPECT_EQ(s.ChatAppID, s.RealtimeAppID);
  EXPECT_TRUE(isStoreAppId(s.ITunesAppID));
  EXPECT_EQ(s.AndroidPackageName, "com.morvane.zandorixgame");
  EXPECT_TRUE(isCoinsPhrase(s.addCoinsHackString));
}

TEST(ServiceSettings, EnvironmentOverridesDefaults) {
  ServiceSettings s = loadServiceSettings(envOf({{"ZANDORIX_BACKEND_TITLE_ID", "AB12C"},
                                                 {"ZANDORIX_REALTIME_APP_ID", kGuidA},
                                                 {"ZANDORIX_ITUNES_APP_ID", "12345678901"},
                                                 {"ZANDORIX_ANDROID_PACKAGE", "org.example.game"},
                                                 {"ZANDORIX_ADD_COINS_PHRASE", "fourteen chars"}}));
  EXPECT_EQ(s.BackendTitleID, "AB12C");
  EXPECT_EQ(s.RealtimeAppID, kGuidA);
  EXPECT_EQ(s.ChatAppID, kGuidA) << "the chat id follows an overridden realtime id";
  EXPECT_EQ(s.ITunesAppID, "12345678901");
  EXPECT_EQ(s.AndroidPackageName, "org.example.game");
  EXPECT_EQ(s.addCoinsHackString, "fourteen chars");
}

TEST(ServiceSettings, ChatIdCanBeSetApart) {
  ServiceSettings s = loadServiceSettings(
      envOf({{"ZANDORIX_REALTIME_APP_ID", kGuidA}, {"ZANDORIX_CHAT_APP_ID", kGuidB}}));
  EXPECT_EQ(s.RealtimeAppID, kGuidA);
  EXPECT_EQ(s.ChatAppID, kGuidB);
}

// Each value misses its form narrowly: six characters for a title, eleven digits in the GUID's
// last group, underscores for dashes, a letter among the digits, no dot, too few characters.
TEST(ServiceSettings, ValuesOfTheWrongFormAreIgnored) {
  const ServiceSettings defaults = defaultServiceSettings();
  ServiceSettings s = loadServiceSettings(
      envOf({{"ZANDORIX_BACKEND_TITLE_ID", "ABCDEF"},
             {"ZANDORIX_REALTIME_APP_ID", "0a1b2c3d-4e5f-6789-abcd-ef012345678"},
             {"ZANDORIX_CHAT_APP_ID", "0a1b2c3d_4e5f_6789_abcd_ef0123456789"},
             {"ZANDORIX_ITUNES_APP_ID", "1234567890a"},
             {"ZANDORIX_ANDROID_PACKAGE", "nodots"},
             {"ZANDORIX_ADD_COINS_PHRASE", "short"}}));
  EXPECT_EQ(s.BackendTitleID, defaults.BackendTitleID);
  EXPECT_EQ(s.RealtimeAppID, defaults.RealtimeAppID);
  // A rejected chat id falls back to the realtime id, which is itself the default here.
  EXPECT_EQ(s.ChatAppID, defaults.RealtimeAppID);
  EXPECT_EQ(s.ITunesAppID, defaults.ITunesAppID);
  EXPECT_EQ(s.AndroidPackageName, defaults.AndroidPackageName);
  EXPECT_EQ(s.addCoinsHackString, defaults.addCoinsHackString);
}

TEST(ServiceSettings, HouseAdvertsFillAndFailuresInTheirRanges) {
  struct Case {
    const char *fill, *fail;
    int fillPercent, failLoads;
  };
  // Out-of-range values are dropped, not clamped: 1001 failures gives 0, not 1000. Fill must be 0
  // to 100 and otherwise becomes 100; a leading space, a minus sign or a fraction is refused too.
  const Case cases[] = {
      {"40", "3", 40, 3},      {"0", "0", 0, 0},    {"100", "1000", 100, 1000},
      {"101", "1001", 100, 0}, {"x", "-1", 100, 0}, {" 5", "2.5", 100, 0},
  };
  for (const auto& c : cases) {
    auto s = loadServiceSettings(
        envOf({{"ZANDORIX_ADS_FILL_PERCENT", c.fill}, {"ZANDORIX_ADS_FAIL_LOADS", c.fail}}));
    EXPECT_EQ(s.AdsFillPercent, c.fillPercent) << c.fill;
    EXPECT_EQ(s.AdsFailFirstLoads, c.failLoads) << c.fail;
  }
}

TEST(ServiceSettings, FormChecks) {
  // Seven two-byte letters and seven digits: 14 characters but 21 bytes in UTF-8.
  EXPECT_TRUE(isCoinsPhrase("ÄÖÜäöüß1234567")) << "counted in characters, not bytes";
  // Also 14 characters, so it is the leading space that fails it.
  EXPECT_FALSE(isCoinsPhrase(" thirteen char"));
  EXPECT_FALSE(isPackageName("com..game"));
  EXPECT_FALSE(isPackageName("com.9game"));
  EXPECT_TRUE(isPackageName("com.game_9.x"));
  EXPECT_FALSE(isTitleId("AB-12"));
  for (const char* url : {"", "http://127.0.0.1:7350", "https://graph.test/v2"})
    EXPECT_TRUE(isSocialUrl(url)) << url;
  // In turn: a foreign scheme, no host, an empty host before a path, a user part, a space in the
  // path and no scheme at all.
  for (const char* url : {"ftp://h", "http://", "http:///x", "http://u@h", "http://h/a b", "h:80"})
    EXPECT_FALSE(isSocialUrl(url)) << url;
  EXPECT_TRUE(isSocialAppId("zandorix-dev_2"));
  EXPECT_FALSE(isSocialAppId(""));
  EXPECT_FALSE(isSocialAppId("has space"));
  EXPECT_FALSE(isSocialAppId(std::string(65, 'a')));
}

TEST(ServiceSettings, FileIsReadAndEnvironmentWins) {
  // Spaces around the equals sign are trimmed; the comment, the blank line, the line without an
  // equals sign and the unknown name do no harm.
  TempFile file(
      "# deployment\n"
      "ZANDORIX_BACKEND_TITLE_ID = FILE1\n"
      "\n"
      "ZANDORIX_ITUNES_APP_ID=99999999999\n"
      "not a setting line\n"
      "ZANDORIX_UNKNOWN=1\n");
  ServiceSettings s = loadServiceSettings(
      envOf({{"ZANDORIX_CONFIG", file.path()}, {"ZANDORIX_ITUNES_APP_ID", "11111111111"}}));
  EXPECT_EQ(s.BackendTitleID, "FILE1");
  // Both ids have a valid form, so this result shows precedence rather than a rejected value.
  EXPECT_EQ(s.ITunesAppID, "11111111111");
}

TEST(ServiceSettings, UnreadableFileFallsBackToDefaults) {
  ServiceSettings s =
      loadServiceSettings(envOf({{"ZANDORIX_CONFIG", "/nonexistent/zx/settings.conf"}}));
  EXPECT_EQ(s.BackendTitleID, defaultServiceSettings().BackendTitleID);
}

TEST(ServiceSettings, ReadsTheProcessEnvironment) {
  ::setenv("ZANDORIX_BACKEND_TITLE_ID", "ENV42", 1);
  ServiceSettings s = loadServiceSettingsFromProcess();
  ::unsetenv("ZANDORIX_BACKEND_TITLE_ID");
  EXPECT_EQ(s.BackendTitleID, "ENV42");
}

TEST(StaticStrings, SettingsAreReadOnceAndKept) {
  const ServiceSettings& first = StaticStrings::settings();
  const std::string title = first.BackendTitleID;
  ::setenv("ZANDORIX_BACKEND_TITLE_ID", title == "LATER" ? "LATR2" : "LATER", 1);
  // The new value differs from the kept one and has a valid form, so a second read would show.
  const ServiceSettings& second = StaticStrings::settings();
  ::unsetenv("ZANDORIX_BACKEND_TITLE_ID");
  EXPECT_EQ(&first, &second);
  EXPECT_EQ(StaticStrings::BackendTitleID(), title);
}

}  // namespace
}  // namespace zx
