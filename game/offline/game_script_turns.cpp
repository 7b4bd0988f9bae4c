// The turn cycle: turn start, the roll, and the choice or the pass after it.
#include "game/offline/game_script.h"
#include "game/offline/sound_manager_script.h"
#include "game/session/scene_refs.h"

namespace zx::offline {

namespace {
constexpr const char* kRollState = "Roll";
}  // namespace

void GameScript::InitializeDice() {
  if (DiceRollButton) DiceRollButton->interactable = true;
  for (auto* animation : diceRollAnimations) setShown(animation, false);
  applyFinishingRules();
  resolveCaptures();
  presentTurn();
  for (Turn c : kAllColours)
    if (isInPlay(c, playerCount())) hideColourChoice(c);
  selectDiceNumAnimation = 0;
  refreshCountBadges();
}

void GameScript::presentTurn() {
  showTurnBanner();
  if (playerTurn == Turn::None) return;
  moveDieTo(playerTurn);
  for (Turn c : kAllColours) setShown(frameOf(c), c == playerTurn);
}

void GameScript::moveDieTo(Turn colour) {
  SceneObject* anchor = diceAnchorOf(colour);
  if (!diceRoll || !anchor) return;
  if (anchor->parent() == diceRoll->parent())
    diceRoll->setPosition(anchor->position());
  else
    diceRoll->setWorldPosition(anchor->worldPosition());
}

void GameScript::hideColourChoice(Turn colour) {
  for (int n = 0; n < kPawnsPerColour; ++n) {
    const int p = pawnIndex(colour, n);
    if (playerButtons[p]) playerButtons[p]->interactable = false;
    setShown(playerBorders[p], false);
  }
}

void GameScript::DiceRoll() {
  SoundManagerScript::play(SoundManagerScript::diceAudioSource(device()));
  if (DiceRollButton) DiceRollButton->interactable = false;
  selectDiceNumAnimation = randomNo->range(1, 7);
  for (int face = 1; face <= 6; ++face) {
    SceneObject* animation = diceRollAnimations[face - 1];
    setShown(animation, face == selectDiceNumAnimation);
    if (face == selectDiceNumAnimation && animation)
      if (auto* animator = animation->get<Animator>()) {
        animator->play(kRollState);
        rattle(*animation, animator->findState(kRollState));
      }
  }
  PlayersNotInitialized();
}

void GameScript::PlayersNotInitialized() {
  after(kChooseDelay, [this] { offerPawnsOrPass(); });
}

void GameScript::offerPawnsOrPass() {
  if (playerTurn == Turn::None) return;
  const Turn colour = playerTurn;
  const int length = static_cast<int>(movementBlocks(colour).size());
  const int roll = selectDiceNumAnimation;
  bool anyOffered = false;
  // Nothing moves by itself, even a single movable pawn: the player presses it.
  for (int n = 0; n < kPawnsPerColour; ++n) {
    const int p = pawnIndex(colour, n);
    const bool offered = mayChoose(playerSteps[p], length, roll);
    setShown(playerBorders[p], offered);
    if (playerButtons[p]) playerButtons[p]->interactable = offered;
    // A pawn drawn later covers one on the same square (Stars hold several colours), and a tap
    // goes to the topmost pawn: lift the offered ones so that they can be pressed.
    if (offered && players[p]) players[p]->setAsLastSibling();
    anyOffered = anyOffered || offered;
  }
  if (anyOffered) {
    refreshCountBadges();
    return;
  }
  hideColourChoice(colour);
  playerTurn = nextTurn(colour, playerCount());
  notify(colourName(colour) + " has no move: the turn passes", colour);
  InitializeDice();
}

}  // namespace zx::offline
