#pragma once
// One pawn on the screen. Its place in the rules (route index, joint) lives in the board state of
// the LudoGameController; this component shows it: the jump out of the yard, the walk square by
// square, the return to the yard, the layout of shared squares and the highlight ring.

#include <vector>

#include "platform/engine.h"
#include "rules/ludo_board.h"

namespace zx {

class LudoGameController;
class GameDiceController;

class LudoPawnController : public Component {
 public:
  SoundRef killedPawnSound;
  SoundRef inHomeSound;
  SceneObject* pawnTop = nullptr;
  SceneObject* pawnTopMultiple = nullptr;
  SceneObject* dice = nullptr;
  SceneObject* highlight = nullptr;
  LudoGameController* ludoController = nullptr;
  float singlePathSpeed = 0.13f;
  float MoveToStartPositionSpeed = 0.25f;
  Vec2 initScale{1, 1};
  int seat = 0;   // screen seat (whose route it walks)
  int index = 0;  // 0..3 within the seat
  bool myTurn = false;
  int playerIndex = 0;
  std::vector<SoundRef> sound;
  Vec2 initPosition;
  bool canMakeJoint = false;
  int currentAudioSource = 0;
  Button* button = nullptr;
  // The badge with the number of pawns on a crowded square, shown on the one drawn on top.
  SceneObject* countBadge = nullptr;
  Text* countText = nullptr;
  float motionAmount = 1;  // the player's animation setting (hop, flight); 0: straight lines
  static constexpr float kHopHeight = 16;  // board units at the top of a step's hop

  rules::PawnCode code() const { return rules::pawnCode(seat, index); }
  int currentPosition() const;
  bool isOnBoard() const;
  bool inJoint() const;
  bool mainInJoint() const;
  LudoPawnController* pawnInJoint() const;

  bool CheckIfCanMove(int steps);
  void Highlight(bool active);
  void MakeMove();
  void MakeMovePC();

  // Animations, started by the turn controller once the board state has moved.
  void GoToStartPosition();
  void MoveBySteps(int fromIndex, int steps);
  void MoveDelayed(int delayIndex, Vec2 from, Vec2 to, float time, bool last, bool playSound);
  void GoToInitPosition();
  void UpdatePosition(Vec2 p) { object().setPosition(p); }
  void MoveFinished();
  void resetScale() { object().setScale(initScale); }
  void RepositionPawns(int square);
  void showJoint(bool joint);
  // 0 or 1 hides the badge.
  void showCount(int pawnsOnSquare);

  void onCreate() override;

 private:
  std::vector<TweenHandle> tweens_;
  bool returning_ = false;  // the running animation is a return to the yard
};

}  // namespace zx
