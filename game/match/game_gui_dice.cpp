// The dice of a refereed table: the server deals every throw from the match's secret seed and
// sends it to every device, the thrower's too; a throw from anyone else is refused. A bot's
// throws come the same way, dealt when the bot's turn has come, and wait here until the bot's
// pause on this device is over. After the match the server reveals the seed and the device
// checks it against the hash it was shown before play and against every throw it saw; bots that
// play on after that (for the places nobody is paid for) throw what the seed gives.
#include <spdlog/spdlog.h>

#include "game/match/game_dice_controller.h"
#include "game/match/game_gui_controller.h"
#include "game/match/ludo_game_controller.h"
#include "game/session/profile_requests.h"
#include "rules/dice_seed.h"

namespace zx {

using namespace rules;

namespace {
// The server raises its own events as actor 0; members are numbered from 1.
constexpr int kServerActor = 0;
constexpr const char* kSeedHashKey = "sh";
constexpr float kThrowAnswerWait = 3.0f;  // seconds
// Far more bot throws than one round of bots ever needs ahead.
constexpr std::size_t kMaxWaitingBotThrows = 1024;
}  // namespace

bool GameGUIController::serverDealsDice() const {
  RoomClient* r = room();
  return r && r->roomProperties().count(kSeedHashKey) != 0;
}

bool GameGUIController::askForThrow() {
  if (awaitingThrow_) return false;
  if (auto why = check(matchState, DiceRoll{1, myIndex}, myIndex)) {
    spdlog::warn("match: local throw refused: {}", describe(*why));
    return false;
  }
  awaitingThrow_ = true;
  PauseTimers();
  outbox().send(EventCode::ThrowRequest, std::int32_t{myIndex});
  // An answer lost with the connection, or a request the server refused, must not hold the die
  // for good: after a while the player may ask again (a late answer still counts).
  throwWait_ = after(kThrowAnswerWait, [this] {
    if (!awaitingThrow_ || !ludo) return;
    spdlog::warn("match: no throw from the server; the die may be thrown again");
    awaitingThrow_ = false;
    ludo->dice[0]->EnableShot();
  });
  return true;
}

bool GameGUIController::receiveDealtThrow(const EventContent& content, int sender) {
  if (!serverDealsDice()) return false;
  if (sender != kServerActor) {
    spdlog::warn("match: a throw from actor {} dropped: the server deals the throws", sender);
    return true;
  }
  auto parsed = parseTurnCommand(code(EventCode::DiceRoll), content, playerIds_);
  auto* command = std::get_if<TurnCommand>(&parsed);
  if (!command) {
    spdlog::warn("match: a dealt throw dropped: {}", std::get<std::string>(parsed));
    return true;
  }
  const auto roll = std::get<DiceRoll>(*command);
  if (matchState.isBot[roll.player]) {
    if (botThrows_.size() >= kMaxWaitingBotThrows) {
      spdlog::warn("match: a dealt bot throw dropped: {} wait already", botThrows_.size());
      return true;
    }
    dealtThrows_.push_back(roll.value);
    botThrows_.push_back(roll);
    resumeBot();
    return true;
  }
  dealtThrows_.push_back(roll.value);
  if (roll.player == myIndex) {
    if (!ludo) return true;
    if (auto why = check(matchState, roll, myIndex)) {
      spdlog::warn("match: a dealt throw for this device dropped: {}", describe(*why));
      return true;
    }
    // Asked for, or answered after the die was offered again: it counts either way.
    awaitingThrow_ = false;
    throwWait_.cancel();
    GameDiceController& die = *ludo->dice[0];
    if (die.button) die.button->interactable = false;
    if (die.arrowObject) die.arrowObject->setActive(false);
    ludo->showDealtThrow(roll.value);
    return true;
  }
  // Another player's throw waits its turn like every event of theirs.
  held_.push_back({roll, roll.player});
  drainHeld();
  return true;
}

void GameGUIController::receiveSeed(const EventContent& content, int sender) {
  const auto* text = std::get_if<std::string>(&content);
  RoomClient* r = room();
  if (sender != kServerActor || !text || !r) return;
  auto seed = parseDiceSeed(*text);
  revealed_ = seed;
  auto hash = r->roomProperties().find(kSeedHashKey);
  revealedSeed = *text;
  diceVerified = seed && hash != r->roomProperties().end() && seedMatchesHash(*seed, hash->second);
  diceVerified = diceVerified && seed->throwValues(dealtThrows_.size()) == dealtThrows_;
  if (diceVerified)
    spdlog::info("match: the revealed seed matches its hash and all {} throws",
                 dealtThrows_.size());
  else
    spdlog::warn("match: the revealed seed does not reproduce the throws seen here");
  // The seed comes once the server has settled the match: the balance it booked replaces the
  // one shown since the start.
  profile::refreshCoins();
  resumeBot();
}

std::optional<int> GameGUIController::takeBotThrow(int bot) {
  while (!botThrows_.empty()) {
    const DiceRoll roll = botThrows_.front();
    botThrows_.pop_front();
    if (roll.player == bot && !check(matchState, roll, bot)) return roll.value;
    spdlog::warn("match: a dealt throw of player {} dropped: player {} is to throw", roll.player,
                 bot);
  }
  // Settled and revealed, the match deals nothing more: the seed gives the rest in order.
  if (!revealed_) return std::nullopt;
  dealtThrows_.push_back(revealed_->throwValue(dealtThrows_.size()));
  return dealtThrows_.back();
}

void GameGUIController::resumeBot() {
  if (ludo && !FinishWindowActive && ludo->awaitingBotThrow()) ludo->RollDiceWithDelay();
}

}  // namespace zx
