#pragma once
// The turn controller of the match: owns the board state, decides what a shown die value
// allows (automatic moves, the third six, nothing to move), plays the bots from the shared
// script, runs a move from its start to its arrival and decides whether the player throws
// again. The match screen drives it through IMiniGame.

#include <array>
#include <optional>
#include <vector>

#include "game/match/ludo_board.h"
#include "game/session/imini_game.h"
#include "platform/engine.h"

namespace zx {

class GameGUIController;
class GameDiceController;
class LudoPawnController;
class LudoPathObjectController;

class LudoGameController : public Component, public IMiniGame {
 public:
  std::array<GameDiceController*, 4> dice{};  // by screen seat; [0] is the local player's
  SceneObject* GameGui = nullptr;
  GameGUIController* gUIController = nullptr;
  std::array<std::array<LudoPawnController*, 4>, 4> Pawns{};  // Pawns1..Pawns4 by screen seat
  SceneObject* gameBoard = nullptr;
  SceneObject* gameBoardScaler = nullptr;
  std::vector<LudoPathObjectController*> squares;  // by square id, from the layout
  int steps = 0;
  bool nextShotPossible = false;
  int SixStepsCount = 0;
  int botCounter = 0;
  std::vector<LudoPawnController*> botPawns;

  // IMiniGame
  void setMyTurn() override;
  void setOpponentTurn() override;
  void CheckShot() override;
  void BotTurn(bool first) override;

  void HighlightPawnsToMove(int player, int steps);
  void Unhighlight();
  void sendFinishTurnWithDelay();
  void RollDiceWithDelay();
  void movePawn(LudoPawnController* pawn, bool delay);

  // Received events (validated by the match screen).
  void onDiceRoll(int value, int playerIndex);
  void onPawnMove(int pawn, int playerIndex, int rolled);
  void onPawnRemove(int playerIndex, int pawn);

  // The move of one pawn (and its joint partner), from the pawn's operations.
  void startMove(LudoPawnController& pawn, bool mine);
  void pawnArrived(LudoPawnController& pawn);

  // Nothing of the present turn is still under way on this device: no die rolling, no move,
  // no turn end waiting. Held events are applied only then.
  bool settled() const;

  match::LudoBoard& board() { return *board_; }
  const match::LudoBoard& board() const { return *board_; }
  Vec2 squarePosition(int seat, int routeIndex) const;
  LudoPawnController* pawnAt(match::PawnCode code) const { return Pawns[match::seatOf(code)][match::indexOf(code)]; }
  GameDiceController* currentDice() const;

  void onCreate() override;
  void onStart() override;
  void onDestroy() override;

 private:
  void completeMove();
  void afterArrival(bool acting);
  float botDelay() const;
  int botDieValue() const;

  std::optional<match::LudoBoard> board_;
  match::PawnCode moving_ = match::kNoPawn;
  int pendingArrivals_ = 0;
  CallHandle turnEnd_;
  CallHandle botAction_;
};

}  // namespace zx
