// The net layer's own parts, without sockets: settings, rate limit, data folder, outbox.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "server/core/settings.h"
#include "server/net/address_rate_limiter.h"
#include "server/net/data_dir.h"
#include "server/net/login_throttle.h"
#include "server/net/outbox_mailer.h"
#include "server/net/rate_limiter.h"
#include "server/net/settings.h"

namespace zx::server::net {
namespace {

namespace fs = std::filesystem;

EnvFn envOf(std::map<std::string, std::string> vars) {
  return [vars](const std::string& name) -> std::optional<std::string> {
    auto it = vars.find(name);
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
}

// Each source is visible in one result: the port is set in both places and the flag's 9000 beats
// 8000, the bind address comes from the environment alone, and the data folder, set in neither,
// keeps its default. The two flags also cover both spellings, "--name value" and "--name=value".
TEST(NetSettings, FlagsWinOverTheEnvironmentWhichWinsOverDefaults) {
  auto parsed = parseSettings({"--port", "9000", "--max-conn-per-ip=0"},
                              envOf({{"ZANDORIX_PORT", "8000"},
                                     {"ZANDORIX_BIND", "0.0.0.0"},
                                     {"ZANDORIX_MAX_EVENTS_PER_S", "20"}}));
  // This must stay an ASSERT: on a SettingsError the std::get below would throw instead of failing
  // with a clear message.
  ASSERT_TRUE(std::holds_alternative<NetSettings>(parsed));
  const auto& s = std::get<NetSettings>(parsed);
  EXPECT_EQ(s.port, 9000);
  EXPECT_EQ(s.bind, "0.0.0.0");
  EXPECT_EQ(s.maxEventsPerS, 20u);
  EXPECT_EQ(s.maxConnPerIp, 0u);
  EXPECT_EQ(s.dataDir, "zandorix-data");
}

// The expected defaults are read from a CoreSettings object, not written as literals, so changing
// a default in only one of the two structs fails here. Some fields have different names on each
// side, such as maxRoomsPerIp and maxRoomsPerAddress.
TEST(NetSettings, CoreLimitsHaveFlagsAndTheCoreDefaults) {
  const CoreSettings core;
  auto defaults = parseSettings({}, envOf({}));
  ASSERT_TRUE(std::holds_alternative<NetSettings>(defaults));
  const auto& d = std::get<NetSettings>(defaults);
  EXPECT_EQ(d.maxListedPropertyBytes, core.realtime.maxListedPropertyBytes);
  EXPECT_EQ(d.roomListFrameBytes, core.realtime.roomListFrameBytes);
  EXPECT_EQ(d.maxRoomsPerIp, core.realtime.maxRoomsPerAddress);
  EXPECT_EQ(d.maxListedBytesPerIp, core.realtime.maxListedBytesPerAddress);
  EXPECT_EQ(d.recoveryCooldownS, core.accounts.recoveryCooldownSeconds);
  EXPECT_EQ(d.maxKeysPerPlayer, core.accounts.maxKeysPerPlayer);
  EXPECT_EQ(d.maxUserDataBytesPerPlayer, core.accounts.maxUserDataBytesPerPlayer);

  auto parsed =
      parseSettings({"--max-listed-property-bytes", "2048", "--room-list-frame-bytes=524288",
                     "--recovery-cooldown-s", "5", "--max-keys-per-player", "50"},
                    envOf({{"ZANDORIX_MAX_USER_DATA_BYTES_PER_PLAYER", "4096"}}));
  ASSERT_TRUE(std::holds_alternative<NetSettings>(parsed));
  const auto& s = std::get<NetSettings>(parsed);
  EXPECT_EQ(s.maxListedPropertyBytes, 2048u);
  EXPECT_EQ(s.roomListFrameBytes, 524288u);
  EXPECT_EQ(s.recoveryCooldownS, 5u);
  EXPECT_EQ(s.maxKeysPerPlayer, 50u);
  EXPECT_EQ(s.maxUserDataBytesPerPlayer, 4096u);
}

TEST(NetSettings, BadInputIsAnErrorNamingTheSetting) {
  struct Case {
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
    // Text the error must contain: the flag or variable as the operator wrote it, or the setting
    // it conflicts with.
    std::string mentions;
  };
  // Besides malformed values, two rows check settings against each other. A listed property of
  // 300000 bytes is reported against --room-list-frame-bytes, and a zero HTTP burst is refused
  // when the rate is 5, since such a bucket could admit nothing.
  const std::vector<Case> cases = {
      {{"--nope", "1"}, {}, "--nope"},
      {{"--port", "70000"}, {}, "--port"},
      {{"--port", "12ab"}, {}, "--port"},
      {{"--port"}, {}, "--port"},
      {{}, {{"ZANDORIX_MAX_CONN_PER_IP", "-1"}}, "ZANDORIX_MAX_CONN_PER_IP"},
      {{"--io-threads", "0"}, {}, "--io-threads"},
      {{"stray"}, {}, "stray"},
      {{"--max-listed-property-bytes", "300000"}, {}, "--room-list-frame-bytes"},
      {{"--max-http-per-s-per-ip", "5", "--http-burst-per-ip", "0"}, {}, "--http-burst-per-ip"},
  };
  for (const auto& c : cases) {
    auto parsed = parseSettings(c.args, envOf(c.env));
    ASSERT_TRUE(std::holds_alternative<SettingsError>(parsed)) << c.mentions;
    EXPECT_NE(std::get<SettingsError>(parsed).message.find(c.mentions), std::string::npos)
        << c.mentions;
    EXPECT_FALSE(std::get<SettingsError>(parsed).help);
  }
  // A request for help also comes back as a SettingsError; only its help flag tells it from a
  // mistake, and the message then carries the usage text.
  auto help = parseSettings({"--help"}, envOf({}));
  ASSERT_TRUE(std::holds_alternative<SettingsError>(help));
  EXPECT_TRUE(std::get<SettingsError>(help).help);
  EXPECT_NE(std::get<SettingsError>(help).message.find("ZANDORIX_MAX_EVENTS_PER_S"),
            std::string::npos);
}

// The store's value may hold a password: a bad one is refused without being repeated.
TEST(NetSettings, TheStoreIsSqliteOrPostgresqlAndABadValueIsNotEchoed) {
  EXPECT_EQ(std::get<NetSettings>(parseSettings({}, envOf({}))).store, "") << "SQLite in DIR";
  // Accepted values must come through unchanged, under either PostgreSQL scheme name.
  for (const std::string good :
       {"sqlite:/var/lib/zx.db", "postgresql://zx@db:5432/zx", "postgres://zx@db/zx"}) {
    auto parsed = parseSettings({"--store", good}, envOf({}));
    ASSERT_TRUE(std::holds_alternative<NetSettings>(parsed)) << good;
    EXPECT_EQ(std::get<NetSettings>(parsed).store, good);
  }
  EXPECT_EQ(
      std::get<NetSettings>(parseSettings({}, envOf({{"ZANDORIX_STORE", "postgresql://zx@db/zx"}})))
          .store,
      "postgresql://zx@db/zx");
  // In turn: an unknown scheme with a password inside, a known scheme with no path, and a bare
  // word that could itself be a password. The value is joined to the flag with "=", so an error
  // quoting the whole argument would leak it too.
  for (const std::string bad : {"mysql://zx:hunter2@db/zx", "sqlite:", "hunter2"}) {
    auto parsed = parseSettings({"--store=" + bad}, envOf({}));
    ASSERT_TRUE(std::holds_alternative<SettingsError>(parsed)) << bad;
    const auto& message = std::get<SettingsError>(parsed).message;
    EXPECT_NE(message.find("--store"), std::string::npos);
    EXPECT_EQ(message.find("hunter2"), std::string::npos) << message;
  }
}

TEST(RateLimiter, BurstOfOneSecondThenTheRateThenFlood) {
  using namespace std::chrono_literals;
  RateLimiter limiter(50);
  // Time is passed in by the caller, so the test moves a made-up clock and never sleeps.
  auto t = RateLimiter::Clock::time_point{} + 100s;
  for (int i = 0; i < 50; ++i) ASSERT_EQ(limiter.admit(1, t), RateLimiter::Verdict::Accept) << i;
  EXPECT_EQ(limiter.admit(1, t), RateLimiter::Verdict::Drop);
  // 100 ms later five more fit.
  t += 100ms;
  // 50 per second for 0.1 s refills exactly five, and the loop spends them all.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(limiter.admit(1, t), RateLimiter::Verdict::Accept) << i;
  // A batch larger than what is left is dropped whole.
  EXPECT_EQ(limiter.admit(10, t), RateLimiter::Verdict::Drop);
  // More than a second's worth dropped within a second is a flood.
  RateLimiter::Verdict last = RateLimiter::Verdict::Drop;
  // The bucket is empty and the clock stands still, so each call adds a drop. One event and the
  // batch of ten make 11 already, so the 40th call reaches 51 and passes 50. The batch has to
  // count as ten: counted as one, 45 calls would only reach 47.
  for (int i = 0; i < 45 && last != RateLimiter::Verdict::Flood; ++i) last = limiter.admit(1, t);
  EXPECT_EQ(last, RateLimiter::Verdict::Flood);
}

// A client sending steadily under the limit whose frames a busy server reads in lumps (all
// of one lump at the same instant): a burst of several seconds absorbs the lumps, one second
// does not.
TEST(RateLimiter, ABurstOfSeveralSecondsAbsorbsLateReadsOfASteadyClient) {
  using namespace std::chrono_literals;
  struct Case {
    std::uint32_t burstSeconds;
    std::chrono::milliseconds readGap;
    bool dropsExpected;
  };
  // With a 2 s gap a lump is 80 frames: a bucket of 50 loses 30 of them, while one of 150 takes
  // all and regains up to 100 before the next. With a 3 s gap the lump is 120, still under 150.
  for (const Case c : {Case{1, 2000ms, true}, Case{3, 2000ms, false}, Case{3, 3000ms, false}}) {
    RateLimiter limiter(50, c.burstSeconds);
    auto t = RateLimiter::Clock::time_point{} + 100s;
    const int framesPerLump = int(40 * c.readGap.count() / 1000);  // sent at 40 per second
    int dropped = 0;
    for (int lump = 0; lump < 20; ++lump, t += c.readGap)
      for (int i = 0; i < framesPerLump; ++i)
        if (limiter.admit(1, t) != RateLimiter::Verdict::Accept) ++dropped;
    EXPECT_EQ(dropped > 0, c.dropsExpected)
        << "burst " << c.burstSeconds << " s, reads every " << c.readGap.count()
        << " ms: " << dropped << " dropped";
  }
}

TEST(RateLimiter, SteadyRateAtTheLimitIsNeverDroppedAndZeroMeansNoLimit) {
  using namespace std::chrono_literals;
  RateLimiter limiter(50);
  auto t = RateLimiter::Clock::time_point{} + 100s;
  // One event every 20 ms uses exactly what 50 per second refills. 500 events are ten times the
  // starting burst, so the burst alone could not carry them.
  for (int i = 0; i < 500; ++i, t += 20ms)
    ASSERT_EQ(limiter.admit(1, t), RateLimiter::Verdict::Accept) << i;
  RateLimiter none(0);
  EXPECT_EQ(none.admit(100000, t), RateLimiter::Verdict::Accept);
}

TEST(RateLimiter, NoticesAtMostOncePerSecond) {
  using namespace std::chrono_literals;
  RateLimiter limiter(10);
  auto t = RateLimiter::Clock::time_point{} + 100s;
  EXPECT_TRUE(limiter.shouldNotify(t));
  EXPECT_FALSE(limiter.shouldNotify(t + 500ms));
  // This is only 500 ms after the refused call, so a refusal must not restart the second.
  EXPECT_TRUE(limiter.shouldNotify(t + 1s));
}

// Gives each test its own new folder under the system's temporary directory and removes it with
// its contents afterwards.
class NetFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "zx-net-XXXXXX").string();
    // mkdtemp overwrites the X's in place, so it needs the string's writable buffer, and the
    // pattern holds the real path only after the call.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }
  // Permission bits only. A failed stat gives 0, so a missing file also fails a comparison with
  // 0600.
  static unsigned mode(const fs::path& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0;
  }
  std::string dir_;
};

TEST_F(NetFiles, SecretIsGeneratedOnceWithMode0600AndKeptAcrossStarts) {
  auto first = loadOrCreateSecret(dir_, "realtime-token.secret", 32);
  ASSERT_TRUE(std::holds_alternative<std::string>(first));
  EXPECT_EQ(std::get<std::string>(first).size(), 64u);  // hex
  EXPECT_EQ(mode(fs::path(dir_) / "realtime-token.secret"), 0600u);
  auto second = loadOrCreateSecret(dir_, "realtime-token.secret", 32);
  ASSERT_TRUE(std::holds_alternative<std::string>(second));
  EXPECT_EQ(std::get<std::string>(first), std::get<std::string>(second));
  auto other = loadOrCreateSecret(dir_, "other.secret", 32);
  EXPECT_NE(std::get<std::string>(other), std::get<std::string>(first));
}

TEST_F(NetFiles, OutboxWritesOneFilePerMailAndKeepsHeadersWhole) {
  OutboxMailer mailer((fs::path(dir_) / "outbox").string(), "noreply@zandorix.invalid");
  ASSERT_TRUE(mailer.send(
      {"player@example.com", "Your code\r\nBcc: everyone@example.com", "Code: 123456\n"}));
  // A line break in the recipient refuses the whole mail, while one in the subject above is
  // accepted and neutralised. The single file counted below shows that the refused mail left
  // nothing behind.
  EXPECT_FALSE(mailer.send({"a@b.c>\r\nRCPT TO:<x@y.z", "s", "b"}));
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(fs::path(dir_) / "outbox")) files.push_back(e.path());
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(mode(files[0]), 0600u);
  std::ifstream in(files[0]);
  std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(text.find("To: <player@example.com>\r\n"), std::string::npos);
  EXPECT_EQ(text.find("\r\nBcc:"), std::string::npos) << "a subject line break made a new header";
  // The blank line ends the headers, and the body's bare "\n" must have become "\r\n".
  EXPECT_NE(text.find("\r\n\r\nCode: 123456\r\n"), std::string::npos);
}

TEST(AddressRateLimiter, BurstThenTheRatePerAddress) {
  using namespace std::chrono_literals;
  AddressRateLimiter limiter(20, 40);
  auto t = AddressRateLimiter::Clock::time_point{} + 100s;
  for (int i = 0; i < 40; ++i) ASSERT_TRUE(limiter.admit("10.0.0.1", t)) << i;
  EXPECT_FALSE(limiter.admit("10.0.0.1", t));
  EXPECT_TRUE(limiter.admit("10.0.0.2", t)) << "each address has its own bucket";
  t += 100ms;  // two more
  EXPECT_TRUE(limiter.admit("10.0.0.1", t));
  EXPECT_TRUE(limiter.admit("10.0.0.1", t));
  EXPECT_FALSE(limiter.admit("10.0.0.1", t));
  // An hour at 20 per second would be 72000 without the cap of 40.
  t += 1h;  // refilled to the burst, not beyond
  for (int i = 0; i < 40; ++i) ASSERT_TRUE(limiter.admit("10.0.0.1", t)) << i;
  EXPECT_FALSE(limiter.admit("10.0.0.1", t));

  AddressRateLimiter none(0, 0);
  for (int i = 0; i < 1000; ++i) ASSERT_TRUE(none.admit("10.0.0.1", t));
}

// A full bucket behaves just like an unknown address, so dropping it loses nothing and keeps
// memory bounded. Each address here spends one of 40, which 20 per second restores in 50 ms.
TEST(AddressRateLimiter, ForgetsAddressesWhoseBucketRefilled) {
  using namespace std::chrono_literals;
  AddressRateLimiter limiter(20, 40);
  auto t = AddressRateLimiter::Clock::time_point{} + 100s;
  for (int i = 0; i < 5000; ++i) limiter.admit("10.1." + std::to_string(i), t);
  EXPECT_EQ(limiter.tracked(), 5000u);
  limiter.admit("10.2.0.1", t + 1min);  // everyone else has refilled by now
  // The one left is the address just admitted, whose bucket is one short of full.
  EXPECT_EQ(limiter.tracked(), 1u);
}

// An attempt is charged when it is made; refund takes one back and succeeded clears the key. With
// five free, the fifth charge brings a wait of 1 s and the sixth 2 s.
TEST(LoginThrottle, FreeFailuresThenDoublingWaitsUntilSuccessOrQuiet) {
  using namespace std::chrono_literals;
  LoginThrottle throttle(5);
  auto t = LoginThrottle::Clock::time_point{} + 100s;
  for (int i = 0; i < 5; ++i) {
    ASSERT_EQ(throttle.waitFor("a@x.org", t), 0s) << i;
    throttle.attempt("a@x.org", t);
  }
  EXPECT_EQ(throttle.waitFor("a@x.org", t), 1s);
  EXPECT_EQ(throttle.waitFor("b@x.org", t), 0s) << "keys are separate";
  t += 1s;
  EXPECT_EQ(throttle.waitFor("a@x.org", t), 0s);
  throttle.attempt("a@x.org", t);
  EXPECT_EQ(throttle.waitFor("a@x.org", t), 2s);
  throttle.refund("a@x.org");  // that attempt was not about the password: five again
  EXPECT_EQ(throttle.waitFor("a@x.org", t), 1s);
  throttle.succeeded("a@x.org");
  for (int i = 0; i < 5; ++i) throttle.attempt("a@x.org", t);
  EXPECT_EQ(throttle.waitFor("a@x.org", t), 1s) << "a success starts the count again";

  // Many failures wait at most the cap; a quiet key starts afresh.
  for (int i = 0; i < 40; ++i) throttle.attempt("a@x.org", t);
  // Uncapped doubling over 45 charges would reach 2^40 seconds.
  EXPECT_EQ(throttle.waitFor("a@x.org", t), LoginThrottle::kMaxWait);
  t += LoginThrottle::kForgetAfter;
  throttle.attempt("a@x.org", t);
  // Had the old count survived, this attempt would have met the full cap; as the first of a new
  // count it is free.
  EXPECT_EQ(throttle.waitFor("a@x.org", t), 0s);

  // Zero free failures turns the throttle off rather than making every attempt wait.
  LoginThrottle off(0);
  for (int i = 0; i < 50; ++i) off.attempt("a@x.org", t);
  EXPECT_EQ(off.waitFor("a@x.org", t), 0s);
}

}  // namespace
}  // namespace zx::server::net
