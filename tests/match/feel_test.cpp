// The finish of the match's look: coin amounts as the coin texts write them, a picture per seat,
// and decorative motion that never changes how a match plays.
#include "game/config/coin_text.h"
#include "game/config/prefs_keys.h"
#include "game/match/seat_avatars.h"
#include "game/session/player_object.h"
#include "tests/match/match_fixture.h"

using namespace zx;
using zx::testing::MatchDevice;

namespace {

TEST(CoinText, GroupsDigitsByThreeWithSpaces) {
  const struct {
    int64_t coins;
    const char* text;
  } cases[] = {{0, "0"},
               {5, "05"},
               {10, "10"},
               {999, "999"},
               {1000, "1 000"},
               {250000, "250 000"},
               {45000000, "45 000 000"},
               {-1500, "-1 500"},
               {INT64_MIN, "-9 223 372 036 854 775 808"}};
  for (const auto& c : cases) EXPECT_EQ(coinText(c.coins), c.text) << c.coins;
}

// Seat records want a device (a human's profile is asked for, a bot's invented).
struct OneDevice {
  headless::Runtime runtime;
  EngineDevice& device = runtime.add(DeviceConfig{"phone", "", 1});
  DeviceScope scope{device};
};

PictureRef pic(const std::string& name) {
  return std::make_shared<const Picture>(name, 1, 1, std::vector<uint32_t>{0});
}

TEST(SeatAvatars, BotsTakePicturesNobodyAtTheTableHas) {
  OneDevice d;
  const std::vector<PictureRef> pool{pic("a"), pic("b"), pic("c"), pic("d")};
  auto human = [&](const std::string& id, PictureRef p) {
    return std::make_shared<PlayerObject>(id, id, p);
  };
  // A human with "a", a bot with "a" too, a bot with none, a bot with "c" (free, so kept).
  std::vector<std::shared_ptr<PlayerObject>> players{
      human("anna", pool[0]), human("_BOT0", pool[0]), human("_BOT1", nullptr),
      human("_BOT2", pool[2])};
  giveBotsFreeAvatars(players, pool);
  EXPECT_EQ(players[0]->avatar, pool[0]) << "a human keeps the profile's picture";
  EXPECT_EQ(players[1]->avatar, pool[1]);
  EXPECT_EQ(players[2]->avatar, pool[3]) << "c is taken by the later bot that already shows it";
  EXPECT_EQ(players[3]->avatar, pool[2]);
}

TEST(SeatAvatars, WhenThePoolRunsOutTheBotKeepsWhatItHad) {
  OneDevice d;
  const std::vector<PictureRef> pool{pic("a")};
  std::vector<std::shared_ptr<PlayerObject>> players{
      std::make_shared<PlayerObject>("me", "me", pool[0]),
      std::make_shared<PlayerObject>("_BOT0", "_BOT0", nullptr)};
  giveBotsFreeAvatars(players, pool);
  EXPECT_EQ(players[1]->avatar, nullptr);
  EXPECT_TRUE(freeAvatars(pool, {pool[0]}).empty());
}

// The same seed with the decorative motion on and off: every turn's board, the finishing order
// and the virtual time at the end are the same.
TEST(DecorativeMotion, ChangesNothingOfHowAMatchPlays) {
  struct Run {
    std::vector<uint64_t> hashes;
    std::vector<std::string> finished;
    double seconds = 0;
  };
  auto play = [](int animationSpeed) {
    MatchDevice m(7);
    m.device.prefs().setInt(PrefsKeys::AnimationSpeed, animationSpeed);
    m.autoPlay();
    m.startOffline(3, MyGameMode::Classic);
    EXPECT_TRUE(m.runtime.runUntil([&] { return m.gui().FinishWindowActive; }, 4 * 3600));
    Run r{m.gui().turnHashes, {}, m.runtime.now()};
    for (auto& p : m.gui().playersFinished) r.finished.push_back(p->id);
    return r;
  };
  const Run still = play(0), moving = play(100), fast = play(400);
  ASSERT_GT(still.hashes.size(), 10u);
  for (const Run* r : {&moving, &fast}) {
    EXPECT_EQ(r->hashes, still.hashes);
    EXPECT_EQ(r->finished, still.finished);
    EXPECT_DOUBLE_EQ(r->seconds, still.seconds);
  }
}

}  // namespace
