#pragma once
// A seat's die: the throw on tap, the rolling animation for any throw (local, received or a
// bot's), the face when it stops, and whether it may be thrown now.

#include <array>
#include <optional>

#include "platform/engine.h"

namespace zx {

class LudoGameController;

class GameDiceController : public Component {
 public:
  static constexpr const char* RollState = "RollDiceAnimation";

  std::array<PictureRef, 6> diceValueSprites{};
  SceneObject* arrowObject = nullptr;
  Image* diceValueObject = nullptr;
  Animator* diceAnim = nullptr;
  bool isMyDice = false;
  LudoGameController* controller = nullptr;
  int player = 0;
  Button* button = nullptr;
  SceneObject* notInteractable = nullptr;
  int steps = 0;
  SoundRef diceSound;

  void RollDice();
  void RollDiceStart(int value);
  void RollDiceBot(int value);
  void SetDiceValue();
  void EnableShot();
  void DisableShot();
  void EnableDiceShadow();
  void DisableDiceShadow();
  bool rolling() const { return rolling_; }

  void onCreate() override;

 private:
  void rattle();
  bool rolling_ = false;
  TweenHandle rattle_;
  std::optional<Vec2> rattleRest_;
};

// Sits on the rolling animation; its end shows the face of the die named here.
class DiceController2 : public Component {
 public:
  GameDiceController* mainDice = nullptr;
  void FinishAnim() {
    if (mainDice) mainDice->SetDiceValue();
  }
};

}  // namespace zx
