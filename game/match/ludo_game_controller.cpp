/*
 * Carries throws and pawn moves from a tap, a bot timer or a received event to the board on
 * screen. Throws pass through showThrow into the MatchState held by the GUI controller, and
 * HighlightPawnsToMove acts on the decision made there. startMove marks a pawn as moving, and
 * pawnArrived calls completeMove once the last pawn has landed. That shows the outcome, then ends
 * the turn, opens another throw or reports a finish. gUIController must be set first, since the
 * rule state is reached through it.
 */
#include "game/match/ludo_game_controller.h"

#include <algorithm>

#include "game/match/game_dice_controller.h"
#include "game/match/game_gui_controller.h"
#include "game/match/ludo_path_object_controller.h"
#include "game/match/ludo_pawn_controller.h"
#include "game/match/match_notices.h"
#include "game/session/game_manager.h"

namespace zx {

using namespace rules;

void LudoGameController::onCreate() { GameManager::Instance().miniGame = this; }

MatchState& LudoGameController::state() { return gUIController->matchState; }
const MatchState& LudoGameController::state() const { return gUIController->matchState; }

// One factor, the ratio of the widths, scales both axes, so the board keeps its proportions: a
// scaler 540 wide and a board 1080 wide give 0.5. A board without width is skipped to avoid
// dividing by zero.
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
  return squares[board().squareOf(seat, routeIndex)]->object().position();
}

GameDiceController* LudoGameController::currentDice() const {
  return dice[gUIController->seatOfPlayer(gUIController->currentPlayerIndex)];
}

// The second between a move and its turn end counts as unsettled, and so does a bot waiting for a
// throw from the server.
bool LudoGameController::settled() const {
  if (state().moving != kNoPawn || turnEnd_.pending() || botAction_.pending() || awaitingBotThrow_)
    return false;
  for (auto* d : dice)
    if (d && d->rolling()) return false;
  return true;
}

// Cancels what is scheduled but not a pawn already walking; that move still lands, and
// completeMove stops after showing it while the GUI is halted.
void LudoGameController::halt() {
  botAction_.cancel();
  turnEnd_.cancel();
  awaitingBotThrow_ = false;
  for (auto* d : dice)
    if (d) d->DisableShot();
  Unhighlight();
}

void LudoGameController::setMyTurn() {
  GameManager::Instance().diceShot = false;
  dice[0]->EnableShot();
}

void LudoGameController::setOpponentTurn() {
  GameManager::Instance().diceShot = false;
  dice[0]->DisableShot();
  Unhighlight();
}

void LudoGameController::Unhighlight() {
  for (auto& seat : Pawns)
    for (auto* p : seat)
      if (p) p->Highlight(false);
}

void LudoGameController::tell(std::string (*text)(const std::string&, bool)) {
  auto* gui = gUIController;
  if (!gui->notices) return;
  const int who = gui->currentPlayerIndex;
  gui->notices->notify(text(gui->shownName(who), gui->isLocal(who)),
                       gui->seatColour(gui->seatOfPlayer(who)));
}

void LudoGameController::tellCapture(int moverSeat, const std::vector<PawnCode>& captured) {
  auto* gui = gUIController;
  if (!gui->notices || captured.empty()) return;
  const int mover = gui->playerOfSeat(moverSeat), victim = gui->playerOfSeat(seatOf(captured[0]));
  gui->notices->notify(
      notice_text::capture(gui->shownName(mover), gui->isLocal(mover), gui->shownName(victim),
                           gui->isLocal(victim), static_cast<int>(captured.size())),
      gui->seatColour(moverSeat));
}

void LudoGameController::sendFinishTurnWithDelay() {
  turnEnd_ = after(1.0f, [this] { gUIController->SendFinishTurn(); });
}

// --- the move decision ----------------------------------------------------------------------

void LudoGameController::HighlightPawnsToMove(int /*player*/, int value) {
  auto* gui = gUIController;
  if (gui->halted()) return;
  botPawns.clear();
  gui->restartTimer();
  steps = value;
  const MoveDecision& d = state().decision;  // made when the die was thrown
  // A third six offers no pawn: this returns before the highlights, and the turn ends a second
  // after the notice.
  if (d.thirdSix) {
    tell(notice_text::thirdSix);
    sendFinishTurnWithDelay();
    return;
  }
  for (PawnCode p : d.movable) {
    botPawns.push_back(pawnAt(p));
    pawnAt(p)->Highlight(true);
  }
  for (PawnCode p : d.movable)
    if (board().pawn(p).isOnBoard)
      refreshCount(board().squareOf(seatOf(p), board().pawn(p).currentPosition));
  const bool bot =
      GameManager::Instance().currentPlayer && GameManager::Instance().currentPlayer->isBot;
  // AutoMove starts autoPawn at once. With a choice, a bot's pick waits for nextBotDelay, while a
  // person has the highlighted pawns to pick from. With no move, the timers pause and the turn
  // ends a second later.
  switch (d.kind) {
    case MoveDecision::Kind::AutoMove:
      if (bot)
        movePawn(pawnAt(d.autoPawn), false);
      else
        pawnAt(d.autoPawn)->MakeMove();
      break;
    case MoveDecision::Kind::Choose:
      if (bot) movePawn(pawnAt(chooseBotPawn(board(), d.movable, value)), true);
      break;
    case MoveDecision::Kind::EndTurn:
      tell(notice_text::noMove);
      gui->PauseTimers();
      sendFinishTurnWithDelay();
      break;
  }
}

// --- bots -------------------------------------------------------------------------------------

void LudoGameController::BotTurn(bool /*first*/) {
  if (gUIController->halted()) return;
  // The turn's start has reset the sixes; an extra throw keeps counting them.
  auto& match = state();
  botAction_ = after(match.nextBotDelay(), [this] { RollDiceWithDelay(); });
  // Goes up as soon as the throw is scheduled, but in movePawn only when the delayed move runs, so
  // a move cancelled by halt() leaves the counter as it was.
  ++match.botCounter;
}

void LudoGameController::RollDiceWithDelay() {
  if (gUIController->halted()) return;
  int value = state().botThrowValue();
  // A throw dealt by the server replaces the local value. If it has not come yet,
  // awaitingBotThrow_ keeps settled() false, and this method has to run again to roll.
  if (gUIController->serverDealsDice()) {
    const auto dealt = gUIController->takeBotThrow(state().currentPlayer);
    awaitingBotThrow_ = !dealt;
    if (!dealt) return;
    value = *dealt;
  }
  showThrow(value);
  currentDice()->RollDiceBot(value);
}

void LudoGameController::movePawn(LudoPawnController* pawn, bool delay) {
  if (!delay) {
    pawn->MakeMovePC();
    return;
  }
  botAction_ = after(state().nextBotDelay(), [this, pawn] {
    if (gUIController->halted()) return;
    ++state().botCounter;
    pawn->MakeMovePC();
  });
}

// --- throws and moves of the local player, and received ones -------------------------------

bool LudoGameController::throwLocal(int value) {
  auto* gui = gUIController;
  if (gui->halted()) return false;
  if (gui->serverDealsDice()) return gui->askForThrow();
  // Sending comes first: if it fails, the method returns before the match state or the die
  // changes, so this device does not run ahead of the others.
  if (!gui->outbox().send(DiceRoll{value, gui->myIndex})) return false;
  showThrow(value);
  dice[0]->RollDiceStart(value);
  return true;
}

bool LudoGameController::moveLocal(LudoPawnController& pawn) {
  auto* gui = gUIController;
  if (gui->halted()) return false;
  if (!gui->outbox().send(PawnMove{pawn.index, gui->myIndex, state().lastThrow})) return false;
  // diceShot and myTurn must be set before startMove, because completeMove reads them on arrival
  // to tell this device's own move, whose turn it has to carry on, from a received one.
  GameManager::Instance().diceShot = true;
  pawn.myTurn = true;
  gui->PauseTimers();
  Unhighlight();
  startMove(pawn, true);
  return true;
}

void LudoGameController::showDealtThrow(int value) {
  showThrow(value);
  dice[0]->RollDiceStart(value);
}

// Callers run this before the die starts rolling, so the decision is ready in the match state when
// HighlightPawnsToMove reads it.
void LudoGameController::showThrow(int value) {
  gUIController->PauseTimers();
  steps = value;
  state().throwDie(value);
}

void LudoGameController::onDiceRoll(int value, int playerIndex) {
  showThrow(value);
  if (auto* d = gUIController->diceOf(playerIndex)) d->RollDiceStart(value);
}

void LudoGameController::onPawnMove(int pawn, int playerIndex, int rolled) {
  steps = rolled;
  pawnAt(pawnCode(gUIController->seatOfPlayer(playerIndex), pawn))->MakeMovePC();
}

// The square is noted before sendToYard takes the pawn off it; -1 stands for a pawn not on the
// board, with no count to redraw.
void LudoGameController::onPawnRemove(int playerIndex, int pawn) {
  const PawnCode code = pawnCode(gUIController->seatOfPlayer(playerIndex), pawn);
  const bool onBoard = board().pawn(code).isOnBoard;
  const int square =
      onBoard ? board().squareOf(seatOf(code), board().pawn(code).currentPosition) : -1;
  for (PawnCode sent : board().sendToYard(code)) pawnAt(sent)->GoToInitPosition();
  if (square >= 0) refreshCount(square);
}

// Puts one number on a shared square. The counts are cleared, then the pawn with the highest
// sibling index gets the total: with indices 4, 9 and 6, the second pawn shows 3. If that pawn is
// in a joint, no count is shown.
void LudoGameController::refreshCount(int square) {
  const SquareState& sq = board().square(square);
  LudoPawnController* top = nullptr;
  for (int i = 0; i < sq.count; ++i) {
    LudoPawnController* p = pawnAt(sq.pawns[i]);
    p->showCount(0);
    if (!top || p->object().siblingIndex() > top->object().siblingIndex()) top = p;
  }
  if (top && !board().inJoint(top->code())) top->showCount(sq.count);
}

// Places the pawns from the board state without walking them. Occupied squares are collected first
// and laid out afterwards, once each: two pawns on square 12 lead to one RepositionPawns(12).
void LudoGameController::showBoard() {
  std::vector<int> occupied;
  for (int s = 0; s < kSeats; ++s)
    for (int i = 0; i < kPawnsPerSeat; ++i) {
      LudoPawnController* p = Pawns[s][i];
      if (!p) continue;
      const PawnState& st = board().pawn(p->code());
      p->showJoint(board().inJoint(p->code()));
      p->showCount(0);
      if (!st.isOnBoard) {
        p->object().setPosition(p->initPosition);
        p->resetScale();
        continue;
      }
      const int square = board().squareOf(s, st.currentPosition);
      if (std::find(occupied.begin(), occupied.end(), square) == occupied.end())
        occupied.push_back(square);
    }
  // Laid out as after an arrival: every pawn of a square, in its order.
  for (int square : occupied) {
    const SquareState& sq = board().square(square);
    if (sq.count > 0) pawnAt(sq.pawns[0])->RepositionPawns(square);
  }
}

// --- one move ---------------------------------------------------------------------------------

void LudoGameController::startMove(LudoPawnController& pawn, bool /*mine*/) {
  auto& match = state();
  const PawnCode code = pawn.code();
  const int rolled = match.lastThrow;
  const bool joint = board().inJoint(code);
  const bool fromYard = !board().pawn(code).isOnBoard;
  const int from = board().pawn(code).currentPosition;
  match.beginMove(code);
  if (fromYard) {
    pendingArrivals_ = 1;
    pawn.GoToStartPosition();
    return;
  }
  const int walk = board().effectiveSteps(code, rolled);
  if (joint) {
    LudoPawnController* partner = pawn.pawnInJoint();
    // The count has to be in place before either pawn starts walking, since pawnArrived takes one
    // off it for each arrival.
    pendingArrivals_ = 2;
    partner->myTurn = pawn.myTurn;
    partner->MoveBySteps(from, walk);
  } else {
    pendingArrivals_ = 1;
  }
  pawn.MoveBySteps(from, walk);
}

// An arrival with no move under way is ignored and leaves the counter alone. For a joint the count
// goes from 2 to 1, which returns, then from 1 to 0, which completes the move.
void LudoGameController::pawnArrived(LudoPawnController& /*pawn*/) {
  // A joint's two pawns arrive in either order; the move completes once, when both have.
  if (state().moving == kNoPawn || --pendingArrivals_ > 0) return;
  completeMove();
}

void LudoGameController::completeMove() {
  auto& gm = GameManager::Instance();
  const PawnCode moved = state().moving;
  LudoPawnController* mover = pawnAt(moved);
  const bool mine = mover->myTurn;
  const int seat = mover->seat;
  const MoveOutcome outcome = state().completeMove();
  const Arrival& a = outcome.arrival;
  if (a.jointFormed || a.jointDissolved) {
    for (int i = 0; i < kPawnsPerSeat; ++i) {
      LudoPawnController* p = Pawns[seat][i];
      if (p) p->showJoint(p->inJoint());
    }
  }
  if (!a.captured.empty()) {
    // A capture removes the home lock of the mover's seat; showRestoredSeats hides the same lock
    // when the board reports canEnterHome.
    if (auto* owner = gUIController->playerObjects[gUIController->playerOfSeat(seat)].get()) {
      if (auto* lock = owner->homeLockObjects.get()) lock->setActive(false);
    }
    for (PawnCode c : a.captured) pawnAt(c)->GoToInitPosition();
    tellCapture(seat, a.captured);
  }
  if (a.square >= 0 && !board().inJoint(moved)) mover->RepositionPawns(a.square);
  if (a.pawnsHome > 0 && mover->inHomeSound) device().audio().play(mover->inHomeSound);
  if (a.pawnsHome > 0 && !outcome.finishedNow) tell(notice_text::home);
  // The move lands as it began; what follows it (a finish, another throw, the turn end) is the
  // server's to say once the connection is back.
  if (gUIController->halted()) return;

  auto& current = *gm.currentPlayer;
  const bool bot = current.isBot;
  // A finish is recorded here for this device's own move or a bot's. Another person's is left out,
  // because their own device sends FinishedGame.
  if ((mine || bot) && a.pawnsHome > 0 && outcome.finishedNow) {
    gUIController->FinishedGame();
    gUIController->onSettled();
    return;
  }
  afterArrival((mine && gm.diceShot) || bot, outcome.extraThrow);
}

// acting means this device carries the turn on, for itself or for a bot. Otherwise it just
// restarts the timer and leaves the next step to the player whose turn it is.
void LudoGameController::afterArrival(bool acting, bool extraThrow) {
  if (!acting) {
    gUIController->restartTimer();
    gUIController->onSettled();
    return;
  }
  if (extraThrow) {
    currentDice()->EnableShot();
    gUIController->restartTimer();
  } else {
    turnEnd_ = after(1.0f, [this] { gUIController->SendFinishTurn(); });  // CheckTurnDelay
  }
  gUIController->onSettled();
}

}  // namespace zx
