// The match screen drives the same state machine that a runner without a screen steps: a whole
// match of the local player against three bots gives the same board at every turn start as the
// rules alone, given the same throws and choices.
#include <random>

#include "rules/match_state.h"
#include "tests/match/match_fixture.h"
#include "tests/support/rules_runner.h"

using namespace zx;
using namespace zx::rules;
using zx::testing::MatchDevice;

namespace {
BotScript scriptFrom(uint64_t seed) {
  std::mt19937_64 rng(seed);
  BotScript s;
  for (int i = 0; i < 100; ++i) s.dice.push_back(static_cast<int>(rng() % 6) + 1);
  for (int i = 0; i < 100; ++i) s.delays.push_back(1.5f + static_cast<float>(rng() % 100) / 100.f);
  return s;
}

// The local player taps the die whenever it may and then the first allowed pawn; the values it
// threw are kept for the runner without a screen.
std::vector<uint64_t> playOnScreen(MyGameMode mode, int first, const BotScript& script,
                                   std::vector<int>& thrown, MatchSetup& setupSeen) {
  MatchDevice m;
  m.gm().botDiceValues = script.dice;
  m.gm().botDelays = script.delays;
  m.start({"_BOT0", "_BOT1", "_BOT2"}, first, mode);
  m.runtime.addStepHook([&](double) {
    if (!m.device.scene().find("GameGUI") || m.gui().FinishWindowActive) return;
    DeviceScope scope(m.device);
    if (m.canThrow()) {
      m.myDice().button->press();
      thrown.push_back(m.ludo().steps);
    }
    auto lit = m.highlighted();
    if (!lit.empty()) lit.front()->button->press();
  });
  EXPECT_TRUE(m.runtime.runUntil([&] { return m.gui().FinishWindowActive; }, 4 * 3600));
  const auto& s = m.state();
  setupSeen.players = s.players;
  setupSeen.rules = s.board.rules();
  setupSeen.seatOfPlayer = s.seatOfPlayer;
  setupSeen.bots = s.isBot;
  return m.gui().turnHashes;
}

std::vector<uint64_t> replayByRules(const MatchSetup& setup, const std::vector<int>& thrown) {
  MatchState s;
  s.start(setup);
  s.beginTurn();
  size_t next = 0;
  zx::testing::HumanPlayer human{
      [&] { return next < thrown.size() ? thrown[next++] : 0; },
      [](const MoveDecision& d) {
        return d.kind == MoveDecision::Kind::AutoMove ? d.autoPawn : d.movable.front();
      }};
  return zx::testing::playByRules(s, human);
}
}  // namespace

struct LockstepCase {
  MyGameMode mode;
  int first;
  uint64_t seed;
};
void PrintTo(const LockstepCase& c, std::ostream* os) {
  *os << toString(c.mode) << ", player " << c.first << " first, seed " << c.seed;
}
class Lockstep : public ::testing::TestWithParam<LockstepCase> {};
TEST_P(Lockstep, TheScreenAndTheRulesAgreeOnEveryTurn) {
  const auto& c = GetParam();
  MatchSetup setup;
  setup.botScript = scriptFrom(c.seed);
  setup.firstPlayer = c.first;
  std::vector<int> thrown;
  const auto onScreen = playOnScreen(c.mode, c.first, setup.botScript, thrown, setup);
  const auto byRules = replayByRules(setup, thrown);
  ASSERT_GT(onScreen.size(), 20u);
  EXPECT_EQ(onScreen, byRules);
}
INSTANTIATE_TEST_SUITE_P(Modes, Lockstep,
                         ::testing::Values(LockstepCase{MyGameMode::Classic, 0, 11},
                                           LockstepCase{MyGameMode::Master, 2, 12},
                                           LockstepCase{MyGameMode::Quick, 3, 13}),
                         [](const auto& info) { return std::string(toString(info.param.mode)); });
