// The client's command line: what each flag sets and what it refuses.
#include "apps/zandorix/options.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "apps/zandorix/session_setup.h"
#include "engine/headless/headless.h"
#include "game/config/animation_speed.h"
#include "game/match/match_hooks.h"

namespace zx::app {
namespace {

// Runs argument lists through the option parser and looks at the fields, or the error text, that
// come back. The helper takes its list by value and puts the program's name in front, so a test
// writes just the flags and its own list stays as it was. One test goes further and applies the
// parsed kind of value to a device, to see what its preferences keep. The server address also
// depends on an environment variable of the whole process, so the tests that read it set or clear
// it first.
std::optional<Options> parse(std::vector<const char*> args, std::string& error) {
  args.insert(args.begin(), "zandorix");
  return parseOptions(static_cast<int>(args.size()), const_cast<char**>(args.data()), error);
}

TEST(Options, FlagsSetWhatTheySay) {
  // A value inherited from the shell would replace the default address checked below.
  unsetenv("ZANDORIX_SERVER");
  std::string error;
  auto o = parse({"--headless", "--screen", "GameScene", "--bots", "1", "--after", "12.5",
                  "--screenshot", "a.png", "--seed", "42", "--size", "540x960"},
                 error);
  ASSERT_TRUE(o) << error;
  EXPECT_TRUE(o->headless);
  EXPECT_EQ(o->screen, "GameScene");
  EXPECT_EQ(o->bots, 1);
  EXPECT_DOUBLE_EQ(o->after, 12.5);
  EXPECT_EQ(o->screenshot, "a.png");
  EXPECT_EQ(o->seed, 42u);
  EXPECT_EQ(o->width, 540);
  EXPECT_EQ(o->height, 960);
  EXPECT_EQ(o->serverUrl, "ws://127.0.0.1:7350");
  EXPECT_FALSE(o->serverGiven);
  auto d = parse({}, error);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->screen, "LoginSplash");
  EXPECT_FALSE(d->headless);
  // -1 stands for "not given", which keeps it apart from 0, a real value that switches the
  // animation off.
  EXPECT_EQ(d->animationSpeed, -1) << "the stored setting stays unless one is given";
  EXPECT_EQ(parse({"--animation-speed", "0"}, error)->animationSpeed, 0);
  EXPECT_EQ(d->open, "");
  for (const char* window : {"wheel", "shop", "emoji-shop", "interstitial", "video", "chat"})
    EXPECT_EQ(parse({"--headless", "--open", window}, error)->open, window);
}

// The flag is stored, so the next run without it keeps the pace; the boards read it from there.
TEST(Options, TheAnimationSpeedIsKeptInThePreferences) {
  headless::Runtime runtime;
  EngineDevice& device = runtime.add({.name = "d", .dataDir = "", .seed = 1});
  DeviceScope scope(device);
  // The setting is in hundredths: 250 is stored and read back as an amount of 2.5.
  applyDeviceSettings(device, "/tmp/zx-data", 250);
  EXPECT_FLOAT_EQ(animationAmount(device.prefs()), 2.5f);
  EXPECT_EQ(MatchHooks::instance().dataFile("screenshot.png"), "/tmp/zx-data/screenshot.png");
  // -1 leaves the stored 250 alone, so the amount is still 2.5 afterwards.
  applyDeviceSettings(device, "", -1);
  EXPECT_FLOAT_EQ(animationAmount(device.prefs()), 2.5f);
  // Written straight into the preferences, past the option parser, to show that the reading side
  // copes with a negative value by itself.
  device.prefs().setInt(PrefsKeys::AnimationSpeed, -3);
  EXPECT_FLOAT_EQ(animationAmount(device.prefs()), 0.f) << "nonsense counts as off";
}

TEST(Options, TheServerComesFromTheFlagThenTheEnvironment) {
  std::string error;
  setenv("ZANDORIX_SERVER", "ws://example.test:9000", 1);
  EXPECT_EQ(parse({}, error)->serverUrl, "ws://example.test:9000");
  EXPECT_EQ(parse({"--server", "ws://flag.test:1"}, error)->serverUrl, "ws://flag.test:1");
  // The variable outlives the test, so it is cleared for whatever runs next in the same process.
  unsetenv("ZANDORIX_SERVER");
}

TEST(Options, RefusesWhatItCannotDo) {
  // Values just outside what is accepted stand beside malformed ones: 1 bot passes in the test
  // above and 2 is refused, 12.5 is a valid time and "1s" is not, as a number must use up its
  // whole text. Flags without their value are refused too.
  const std::vector<std::vector<const char*>> bad = {{"--bots", "2"},
                                                     {"--bots", "x"},
                                                     {"--players", "5"},
                                                     {"--after", "-1"},
                                                     {"--after", "1s"},
                                                     {"--size", "100"},
                                                     {"--size", "10x10"},
                                                     {"--screenshot", "a.png"},
                                                     {"--seed", "abc"},
                                                     {"--screen"},
                                                     {"--frobnicate"},
                                                     {"--login", "guest"},  // needs --headless
                                                     {"--headless", "--login", "admin"},
                                                     {"--headless", "--login", "email:"},
                                                     {"--headless", "--login", "email:a@b.cd"},
                                                     {"--open", "casino"},
                                                     {"--open"}};
  for (const auto& args : bad) {
    // A fresh string for each case, so a message left by the previous one cannot pass for this
    // one's.
    std::string error;
    EXPECT_FALSE(parse(args, error)) << args[0];
    EXPECT_FALSE(error.empty()) << args[0];
  }
}

TEST(Options, AnEmailLoginKeepsColonsInThePassword) {
  std::string error;
  auto o = parse({"--headless", "--login", "email:ada@example.com:pa:ss"}, error);
  ASSERT_TRUE(o) << error;
  // The address ends at the first colon after the "email:" prefix and the rest is the password, so
  // "pa:ss" keeps its own colon.
  auto login = parseEmailLogin(o->login);
  ASSERT_TRUE(login);
  EXPECT_EQ(login->address, "ada@example.com");
  EXPECT_EQ(login->password, "pa:ss");
}

}  // namespace
}  // namespace zx::app
