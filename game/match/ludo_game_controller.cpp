#include "game/match/ludo_game_controller.h"

#include <spdlog/spdlog.h>

#include "game/match/game_dice_controller.h"
#include "game/match/game_gui_controller.h"
#include "game/match/ludo_path_object_controller.h"
#include "game/match/ludo_pawn_controller.h"
#include "game/match/match_rules.h"
#include "game/session/game_manager.h"

namespace zx {

using namespace match;

namespace {
RuleSet rulesFor(MyGameMode mode) {
  switch (mode) {
    case MyGameMode::Master: return {true, true, false};
    case MyGameMode::Quick: return {false, true, true};
    default: return {false, false, false};
  }
}
}  // namespace

void LudoGameController::onCreate() {
  auto& gm = GameManager::Instance();
  board_.emplace(rulesFor(gm.mode));
  gm.miniGame = this;
}

void LudoGameController::onStart() {
  if (gameBoard && gameBoardScaler && gameBoard->size().x > 0) {
    const float k = gameBoardScaler->size().x / gameBoard->size().x;
    gameBoard->setScale({k, k});
  }
  if (!gUIController && GameGui) gUIController = GameGui->get<GameGUIController>();
}

void LudoGameController::onDestroy() {
  auto& gm = GameManager::Instance();
  if (gm.miniGame == this) gm.miniGame = nullptr;
}

Vec2 LudoGameController::squarePosition(int seat, int routeIndex) const {
  return squares[board_->squareOf(seat, routeIndex)]->object().position();
}

GameDiceController* LudoGameController::currentDice() const {
  return dice[gUIController->seatOfPlayer(gUIController->currentPlayerIndex)];
}

bool LudoGameController::settled() const {
  if (moving_ != kNoPawn || turnEnd_.pending() || botAction_.pending()) return false;
  for (auto* d : dice)
    if (d && d->rolling()) return false;
  return true;
}

void LudoGameController::setMyTurn() {
  SixStepsCount = 0;
  GameManager::Instance().diceShot = false;
  dice[0]->EnableShot();
}

void LudoGameController::setOpponentTurn() {
  SixStepsCount = 0;
  GameManager::Instance().diceShot = false;
  dice[0]->DisableShot();
  Unhighlight();
}

void LudoGameController::CheckShot() { spdlog::debug("match: CheckShot is not implemented by this game"); }

void LudoGameController::Unhighlight() {
  for (auto& seat : Pawns)
    for (auto* p : seat)
      if (p) p->Highlight(false);
}

void LudoGameController::sendFinishTurnWithDelay() {
  turnEnd_ = after(1.0f, [this] { gUIController->SendFinishTurn(); });
}

// --- the move decision ----------------------------------------------------------------------

void LudoGameController::HighlightPawnsToMove(int /*player*/, int value) {
  auto* gui = gUIController;
  botPawns.clear();
  gui->restartTimer();
  steps = value;
  const int seat = gui->seatOfPlayer(gui->currentPlayerIndex);
  MoveDecision d = decideMove(*board_, seat, value, SixStepsCount);
  SixStepsCount = d.sixStepsCount;
  nextShotPossible = d.nextShotPossible;
  if (d.thirdSix) {
    sendFinishTurnWithDelay();
    return;
  }
  for (PawnCode p : d.movable) {
    botPawns.push_back(pawnAt(p));
    pawnAt(p)->Highlight(true);
  }
  const bool bot = GameManager::Instance().currentPlayer && GameManager::Instance().currentPlayer->isBot;
  switch (d.kind) {
    case MoveDecision::Kind::AutoMove:
      if (bot) movePawn(pawnAt(d.autoPawn), false);
      else pawnAt(d.autoPawn)->MakeMove();
      break;
    case MoveDecision::Kind::Choose:
      if (bot) movePawn(pawnAt(chooseBotPawn(*board_, d.movable, value)), true);
      break;
    case MoveDecision::Kind::EndTurn:
      gui->PauseTimers();
      sendFinishTurnWithDelay();
      break;
  }
}

// --- bots -------------------------------------------------------------------------------------

float LudoGameController::botDelay() const {
  const auto& delays = GameManager::Instance().botDelays;
  if (delays.empty()) return 2.0f;  // no script: the same fixed pause on every device
  return delays[static_cast<size_t>(botCounter + 1) % delays.size()];
}

int LudoGameController::botDieValue() const {
  const auto& gm = GameManager::Instance();
  const auto& values = gm.botDiceValues;
  const size_t n = gm.botDelays.empty() ? values.size() : gm.botDelays.size();
  if (values.empty() || n == 0) return (botCounter % 6) + 1;
  const int v = values[static_cast<size_t>(botCounter + 1) % n % values.size()];
  return v >= 1 && v <= 6 ? v : 1;
}

void LudoGameController::BotTurn(bool first) {
  if (first) SixStepsCount = 0;
  botAction_ = after(botDelay(), [this] { RollDiceWithDelay(); });
  ++botCounter;
}

void LudoGameController::RollDiceWithDelay() { currentDice()->RollDiceBot(botDieValue()); }

void LudoGameController::movePawn(LudoPawnController* pawn, bool delay) {
  if (!delay) {
    pawn->MakeMovePC();
    return;
  }
  botAction_ = after(botDelay(), [this, pawn] {
    ++botCounter;
    pawn->MakeMovePC();
  });
}

// --- received events ------------------------------------------------------------------------

void LudoGameController::onDiceRoll(int value, int playerIndex) {
  gUIController->PauseTimers();
  steps = value;
  if (auto* d = gUIController->diceOf(playerIndex)) d->RollDiceStart(value);
}

void LudoGameController::onPawnMove(int pawn, int playerIndex, int rolled) {
  steps = rolled;
  pawnAt(pawnCode(gUIController->seatOfPlayer(playerIndex), pawn))->MakeMovePC();
}

void LudoGameController::onPawnRemove(int playerIndex, int pawn) {
  const PawnCode code = pawnCode(gUIController->seatOfPlayer(playerIndex), pawn);
  for (PawnCode sent : board_->sendToYard(code)) pawnAt(sent)->GoToInitPosition();
}

// --- one move ---------------------------------------------------------------------------------

void LudoGameController::startMove(LudoPawnController& pawn, bool /*mine*/) {
  const PawnCode code = pawn.code();
  const int rolled = steps;
  const bool joint = board_->inJoint(code);
  if (joint) steps /= 2;
  const bool fromYard = !board_->pawn(code).isOnBoard;
  const int from = board_->pawn(code).currentPosition;
  board_->beginMove(code, rolled);
  moving_ = code;
  if (fromYard) {
    pendingArrivals_ = 1;
    pawn.GoToStartPosition();
    return;
  }
  const int walk = board_->effectiveSteps(code, rolled);
  if (joint) {
    LudoPawnController* partner = pawn.pawnInJoint();
    pendingArrivals_ = 2;
    partner->myTurn = pawn.myTurn;
    partner->MoveBySteps(from, walk);
  } else {
    pendingArrivals_ = 1;
  }
  pawn.MoveBySteps(from, walk);
}

void LudoGameController::pawnArrived(LudoPawnController& /*pawn*/) {
  // A joint's two pawns arrive in either order; the move completes once, when both have.
  if (moving_ == kNoPawn || --pendingArrivals_ > 0) return;
  completeMove();
}

void LudoGameController::completeMove() {
  auto& gm = GameManager::Instance();
  LudoPawnController* mover = pawnAt(moving_);
  const bool mine = mover->myTurn;
  const int seat = mover->seat;
  Arrival a = board_->arrive(moving_);
  if (a.jointFormed || a.jointDissolved) {
    for (int i = 0; i < kPawnsPerSeat; ++i) {
      LudoPawnController* p = Pawns[seat][i];
      if (p) p->showJoint(p->inJoint());
    }
  }
  if (!a.captured.empty()) {
    nextShotPossible = true;
    if (auto* owner = gUIController->playerObjects[gUIController->playerOfSeat(seat)].get()) {
      owner->canEnterHome = true;
      if (auto* lock = owner->homeLockObjects.get()) lock->setActive(false);
    }
    for (PawnCode c : a.captured) pawnAt(c)->GoToInitPosition();
  }
  if (a.square >= 0 && !board_->inJoint(moving_)) mover->RepositionPawns(a.square);
  if (a.pawnsHome > 0 && mover->inHomeSound) device().audio().play(mover->inHomeSound);
  moving_ = kNoPawn;

  auto& current = *gm.currentPlayer;
  const bool bot = current.isBot;
  if ((mine || bot) && a.pawnsHome > 0) {
    current.finishedPawns += a.pawnsHome;  // a joint brings both of its pawns home
    if (current.finishedPawns >= (board_->rules().quick ? 1 : kPawnsPerSeat)) {
      gUIController->FinishedGame();
      gUIController->onSettled();
      return;
    }
    nextShotPossible = true;
  }
  afterArrival((mine && gm.diceShot) || bot);
}

void LudoGameController::afterArrival(bool acting) {
  if (!acting) {
    gUIController->restartTimer();
    gUIController->onSettled();
    return;
  }
  if (nextShotPossible) {
    currentDice()->EnableShot();
    gUIController->restartTimer();
  } else {
    turnEnd_ = after(1.0f, [this] { gUIController->SendFinishTurn(); });  // CheckTurnDelay
  }
  gUIController->onSettled();
}

}  // namespace zx
