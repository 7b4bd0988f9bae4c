// Players who drop and come back. The server keeps a dropped player's seat for a grace period
// and says so (PlayerAway, PlayerBack): the others show it and, when the away player's ring
// runs out, ask the server to end that turn, which it does for everyone at once. A device that
// comes back starts its match screen from the server's account of the match: the state, the
// board, who left or finished, the turn hashes and throws so far, then the current turn as it
// stands.
#include <spdlog/spdlog.h>

#include "game/match/game_dice_controller.h"
#include "game/match/game_gui_controller.h"
#include "game/match/ludo_game_controller.h"
#include "game/match/ludo_pawn_controller.h"
#include "game/match/match_notices.h"
#include "game/match/player_avatar_controller.h"
#include "game/match/update_player_timer.h"
#include "game/session/game_manager.h"
#include "rules/match_restore.h"

namespace zx {

using namespace rules;

namespace {
constexpr int kFromServer = 0;  // the server's own events carry actor 0
}  // namespace

bool GameGUIController::isAway(int i) const {
  return i >= 0 && i < static_cast<int>(away_.size()) && away_[i];
}

void GameGUIController::showPlayerName(const std::string& id, const std::string& name) {
  const int i = GetPlayerPosition(id);
  if (i < 0 || i == myIndex || name.empty()) return;
  playerObjects[i]->name = name;
  auto* av = avatarOf(i);
  if (av && av->Name && av->Active) av->Name->text = name;
}

void GameGUIController::receivePresence(uint8_t code, const EventContent& content, int sender) {
  const auto* id = std::get_if<std::string>(&content);
  const int i = id ? GetPlayerPosition(*id) : -1;
  if (sender != kFromServer || i < 0 || i == myIndex) {
    spdlog::warn("match: presence event {} from actor {} dropped", code, sender);
    return;
  }
  const bool gone = code == rules::code(EventCode::PlayerAway);
  away_[i] = gone;
  // Its ReadyToPlay may never come now: the start does not wait for a device that is away.
  if (gone && !AllPlayersReady) stopAwaiting(i);
  if (notices)
    notices->notify(shownName(i) + (gone ? " is reconnecting..." : " is back"),
                    seatColour(seatOfPlayer(i)));
  // Their ring may have run out before the server noticed the connection was gone.
  if (gone && i == currentPlayerIndex)
    if (auto* ring = timerOf(i); ring && ring->expired()) ringRanOut();
}

void GameGUIController::ringRanOut() {
  const int cur = currentPlayerIndex;
  if (cur == myIndex || !isAway(cur) || playerObjects[cur]->isBot || FinishWindowActive) return;
  if (timeOutAskedAt_ == turnHashes.size()) return;  // once per turn
  timeOutAskedAt_ = turnHashes.size();
  outbox_.send(EventCode::TurnTimeOut,
               std::to_string(cur) + ";" + std::to_string(turnHashes.size()));
}

bool GameGUIController::takeMatchOver(const std::string& text) {
  auto parsed = parseMatchRestore(text);
  const auto* restore = std::get_if<MatchRestore>(&parsed);
  std::optional<std::string> why;
  if (!restore)
    why = std::get<std::string>(parsed);
  else if (restore->playerIds != playerIds_)
    why = "another table";
  else
    why = restoreInto(*restore, matchState);
  if (why) {
    spdlog::error("match: the server's account of the match does not fit: {}", *why);
    return false;
  }
  rejoined_ = true;
  turnHashes = restore->turnHashes;
  dealtThrows_ = restore->throws;
  away_ = restore->away;
  away_[myIndex] = false;
  showRestoredSeats();
  AllPlayersReady = true;
  spdlog::info("match: back in the match at turn {}, hash {:016x}, player {} to {}",
               turnHashes.size(), boardHash(), currentPlayerIndex,
               static_cast<int>(matchState.phase));
  CheckPlayersIfShouldFinishGame();
  if (!FinishWindowActive) resumeTurn();
  // What the room said while this screen was loading, in the order it came.
  auto& gm = GameManager::Instance();
  const auto since = std::move(gm.eventsSinceRestore);
  gm.eventsSinceRestore.clear();
  for (const auto& e : since) {
    if (e.left)
      onMemberLeft(e.member);
    else
      onEvent(e.code, e.content, e.senderActor);
  }
  return true;
}

void GameGUIController::showRestoredSeats() {
  if (ludo) ludo->showBoard();
  for (size_t k = 0; k < playerObjects.size(); ++k) {
    const int i = static_cast<int>(k);
    auto& p = *playerObjects[k];
    if (auto* lock = p.homeLockObjects.get();
        lock && matchState.board.canEnterHome(seatOfPlayer(i)))
      lock->setActive(false);
    if (matchState.active[k] || matchState.finished[k]) continue;
    // Left before: the seat shows it, the pawns are in the yard already.
    hasLeft_[k] = true;
    stopAwaiting(i);
    --ActivePlayersInRoom;
    avatarOf(i)->PlayerLeftRoom();
    if (auto* d = diceOf(i)) d->object().setActive(false);
  }
  for (size_t k = 0; k < matchState.departing.size(); ++k)
    if (matchState.departing[k]) hasLeft_[k] = true;
  for (int i : matchState.finishingOrder) {
    auto* av = avatarOf(i);
    playersFinished.push_back(playerObjects[i]);
    const int place = static_cast<int>(playersFinished.size());
    --ActivePlayersInRoom;
    if (av->Name) av->Name->text.clear();
    av->Active = false;
    av->finished = true;
    if (place == 1 && av->Crown) av->Crown->setActive(true);
    av->setPositionSprite(place);
    if (auto* d = diceOf(i)) d->object().setActive(false);
    if (i == myIndex) iFinished = true;
  }
}

void GameGUIController::resumeTurn() {
  auto& gm = GameManager::Instance();
  const int cur = currentPlayerIndex;
  for (size_t i = 0; i < playerObjects.size(); ++i)
    if (auto* d = diceOf(static_cast<int>(i))) {
      if (static_cast<int>(i) == cur)
        d->DisableDiceShadow();
      else
        d->EnableDiceShadow();
    }
  gm.currentPlayer = playerObjects[cur];
  if (notices)
    notices->showTurn(notice_text::turnOf(shownName(cur), isLocal(cur)),
                      seatColour(seatOfPlayer(cur)));
  StartTimer();
  if (cur != myIndex) {
    gm.isMyTurn = false;
    if (!playerObjects[cur]->isBot)
      SetOpponentTurn();
    else if (matchState.phase == TurnPhase::Throw)
      ludo->BotTurn(true);
    onSettled();
    return;
  }
  gm.isMyTurn = true;
  switch (matchState.phase) {
    case TurnPhase::Throw:
      ludo->setMyTurn();
      break;
    case TurnPhase::Move:
      ludo->dice[0]->DisableShot();
      ludo->HighlightPawnsToMove(myIndex, matchState.lastThrow);
      break;
    default:
      // The move had landed when the device dropped: what it had still to say, it says now.
      if (matchState.finished[myIndex]) outbox_.send(rules::FinishedGame{myIndex});
      SendFinishTurn();
      break;
  }
  onSettled();
}

}  // namespace zx
