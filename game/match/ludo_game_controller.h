#pragma once
// The turn controller of the match: shows what the match state decides for a throw (automatic
// moves, the third six, nothing to move), plays the bots (their pauses from the shared script,
// their throws from it too or as the server deals them), runs a move's animation from its start
// to its arrival and lets the player throw again when the state says so. The match screen
// drives it through IMiniGame; the state itself is the screen's.

#include <array>
#include <string>
#include <vector>

#include "game/session/imini_game.h"
#include "platform/engine.h"
#include "rules/match_state.h"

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
  int steps = 0;                                   // the die value shown last
  std::vector<LudoPawnController*> botPawns;

  // IMiniGame
  void setMyTurn() override;
  void setOpponentTurn() override;
  void BotTurn(bool first) override;

  void HighlightPawnsToMove(int player, int steps);
  void Unhighlight();
  void sendFinishTurnWithDelay();
  // Throws the current bot's die: from the script, or as the server dealt it. Without the dealt
  // throw yet the bot waits (awaitingBotThrow) and the screen calls again once it has come.
  void RollDiceWithDelay();
  bool awaitingBotThrow() const { return awaitingBotThrow_; }
  void movePawn(LudoPawnController* pawn, bool delay);

  // The local player's throw and tap: checked against the match state and raised; false, with
  // nothing shown or sent, when the rules refuse them.
  bool throwLocal(int value);
  // The local player's throw as the server dealt it.
  void showDealtThrow(int value);
  bool moveLocal(LudoPawnController& pawn);

  // Received events (checked by the match screen).
  void onDiceRoll(int value, int playerIndex);
  void onPawnMove(int pawn, int playerIndex, int rolled);
  void onPawnRemove(int playerIndex, int pawn);

  // The move of one pawn (and its joint partner), from the pawn's operations.
  void startMove(LudoPawnController& pawn, bool mine);
  void pawnArrived(LudoPawnController& pawn);

  // Nothing of the present turn is still under way on this device: no die rolling, no move,
  // no turn end waiting. Held events are applied only then.
  bool settled() const;
  // The match screen lost its room connection: whatever was about to happen here (a bot's
  // action, a turn end, the local die or a pawn tap) does not.
  void halt();

  rules::MatchState& state();
  const rules::MatchState& state() const;
  rules::LudoBoard& board() { return state().board; }
  const rules::LudoBoard& board() const { return state().board; }
  Vec2 squarePosition(int seat, int routeIndex) const;
  LudoPawnController* pawnAt(rules::PawnCode code) const {
    return Pawns[rules::seatOf(code)][rules::indexOf(code)];
  }
  GameDiceController* currentDice() const;
  // The count badge of a square goes to the pawn drawn on top.
  void refreshCount(int square);
  // Every pawn where the board has it, without animation: a match taken over mid-way.
  void showBoard();

  void onCreate() override;
  void onStart() override;
  void onDestroy() override;

 private:
  void showThrow(int value);
  void completeMove();
  void afterArrival(bool acting, bool extraThrow);
  // Notices about the current player, and about a capture.
  void tell(std::string (*text)(const std::string& name, bool mine));
  void tellCapture(int moverSeat, const std::vector<rules::PawnCode>& captured);

  int pendingArrivals_ = 0;
  CallHandle turnEnd_;
  CallHandle botAction_;
  bool awaitingBotThrow_ = false;
};

}  // namespace zx
