/*
 * Takes one seat's die from the permission to throw to the settled face. EnableShot opens the
 * turn, RollDice offers a random value to the match controller, RollDiceStart displays a throw,
 * and SetDiceValue ends it and passes the result on. The fields steps and rolling_ carry the throw
 * between those last two, whether the roll is animated or not.
 */
#include "game/match/game_dice_controller.h"

#include "game/config/animation_speed.h"
#include "game/config/prefs_keys.h"
#include "game/match/game_gui_controller.h"
#include "game/match/ludo_game_controller.h"
#include "game/scenes/art/motion.h"
#include "game/session/game_manager.h"

namespace zx {

void GameDiceController::onCreate() {
  // A button assigned before creation takes precedence over the one on this object.
  if (!button) button = object().get<Button>();
  if (button) {
    button->interactable = false;
    button->addClickHandler([this] { RollDice(); });
  }
}

void GameDiceController::EnableShot() {
  auto& gm = GameManager::Instance();
  // A bot's turn goes straight to the controller; the button and arrow stay as they are, so nobody
  // can tap for it.
  if (gm.currentPlayer && gm.currentPlayer->isBot) {
    if (controller) controller->BotTurn(false);
    if (notInteractable) notInteractable->setActive(false);
    return;
  }
  // Vibrates when the stored value is 0 or nothing is stored; any other value keeps the device
  // still.
  if (device().prefs().getInt(PrefsKeys::EnableVibrations, 0) == 0) device().system().vibrate();
  if (controller && controller->gUIController && controller->gUIController->myTurnSource)
    device().audio().play(controller->gUIController->myTurnSource);
  if (notInteractable) notInteractable->setActive(false);
  if (button) button->interactable = true;
  if (arrowObject) arrowObject->setActive(true);
}

void GameDiceController::DisableShot() {
  if (notInteractable) notInteractable->setActive(true);
  if (button) button->interactable = false;
  if (arrowObject) arrowObject->setActive(false);
}

void GameDiceController::EnableDiceShadow() {
  if (notInteractable) notInteractable->setActive(true);
}
void GameDiceController::DisableDiceShadow() {
  if (notInteractable) notInteractable->setActive(false);
}

void GameDiceController::RollDice() {
  if (!isMyDice || !controller) return;
  // The rules decide whether this throw counts; a refused one leaves the die as it is.
  if (!controller->throwLocal(device().random().range(1, 7))) return;
  if (button) button->interactable = false;
  if (arrowObject) arrowObject->setActive(false);
}

void GameDiceController::RollDiceStart(int value) {
  if (diceSound) device().audio().play(diceSound);
  steps = value;
  rolling_ = true;
  if (diceValueObject) diceValueObject->object().setActive(false);
  if (diceAnim) {
    diceAnim->object().setActive(true);
    diceAnim->play(RollState, [this] { SetDiceValue(); });
    rattle();
  } else {
    // Without an animator the throw still has to settle, or the turn would stop here.
    after(0, [this] { SetDiceValue(); });
  }
}

void GameDiceController::RollDiceBot(int value) { RollDiceStart(value); }

// The rolling die shakes while its sound plays; the roll's own length still decides when it stops.
void GameDiceController::rattle() {
  const Animator::State* roll = diceAnim->findState(RollState);
  const float length = roll ? roll->length : 0, amount = animationAmount(device().prefs());
  SceneObject& shaken = diceAnim->object();
  if (!rattleRest_) rattleRest_ = shaken.position();  // taken before the first shake moves it
  const Vec2 rest = *rattleRest_;
  // A new roll can begin while the last shake is running. Stopping it and restoring the rest pose
  // first keeps the die from drifting, and leaves it straight when the length or animation amount
  // is zero.
  rattle_.cancel();
  shaken.setRotation(0);
  shaken.setPosition(rest);
  if (length <= 0 || amount <= 0) return;
  rattle_ = device().tweens().value(
      0, length, length, Ease::Linear,
      [&shaken, rest, length, amount](float t) {
        shaken.setRotation(art::motion::rattleAngle(t, length, amount));
        shaken.setPosition(rest + art::motion::rattleOffset(t, length, amount));
      },
      {}, &shaken);
}

void GameDiceController::SetDiceValue() {
  // The end of a roll can be reported twice, by the play callback and by
  // DiceController2::FinishAnim; only the first report counts.
  if (!rolling_) return;
  rolling_ = false;
  if (diceValueObject) {
    // Faces are stored from index 0, so a throw of 4 shows diceValueSprites[3]. A value outside 1
    // to 6 keeps the previous picture.
    if (steps >= 1 && steps <= 6) diceValueObject->picture = diceValueSprites[steps - 1];
    diceValueObject->object().setActive(true);
  }
  if (diceAnim) diceAnim->object().setActive(false);
  auto* gui = controller->gUIController;
  gui->restartTimer();
  auto& gm = GameManager::Instance();
  // Pawns are offered for the local player's die or while a bot has the turn; for another player's
  // throw this device only reports that the roll has settled.
  if (isMyDice || (gm.currentPlayer && gm.currentPlayer->isBot))
    controller->HighlightPawnsToMove(player, steps);
  else
    gui->onSettled();
}

}  // namespace zx
