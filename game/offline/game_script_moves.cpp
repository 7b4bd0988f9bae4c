// The sixteen move handlers' common work: a pressed pawn leaves its yard, walks its path or
// comes home.
#include <spdlog/spdlog.h>

#include "game/offline/game_script.h"
#include "game/offline/pawn_tracker.h"
#include "game/offline/sound_manager_script.h"

namespace zx::offline {

namespace {
// A square's position in the pawn's parent space; exact when they share a parent, as on the board.
Vec2 targetOf(const SceneObject& pawn, const SceneObject& square) {
  if (square.parent() == pawn.parent()) return square.position();
  return pawn.worldToParent(square.worldPosition());
}
}  // namespace

void GameScript::movePawn(int pawn) {
  const Turn colour = colourOfPawn(pawn);
  auto& path = movementBlocks(colour);
  const MovePlan plan = planMove(colour, playerSteps[pawn], selectDiceNumAnimation,
                                 static_cast<int>(path.size()), playerCount());
  if (plan.kind == MoveKind::None || !players[pawn] ||
      plan.lastEntry >= static_cast<int>(path.size())) {
    spdlog::warn("offline board: {} cannot move {} now", pawnLabel(pawn), selectDiceNumAnimation);
    return;
  }
  SoundManagerScript::play(SoundManagerScript::playerAudioSource(device()));
  hideColourChoice(colour);
  refreshCountBadges(pawn);

  playerSteps[pawn] = plan.newSteps;
  playerTurn = plan.nextTurn;
  if (plan.setsLastMover) currentPlayerName = pawnLabel(pawn);
  std::vector<Vec2> points;
  for (int e = plan.firstEntry; e <= plan.lastEntry; ++e)
    points.push_back(targetOf(*players[pawn], *path[e]));
  SceneObject* destination = path[plan.lastEntry];
  device().tweens().moveThroughAtSpeed(
      *players[pawn], std::move(points), kPawnSpeed, Ease::OutExpo,
      [this, pawn, destination] { movementEnded(pawn, destination); });
  if (plan.kind == MoveKind::Home) {
    totalInHouse(colour) += 1;
    if (totalInHouse(colour) == kPawnsPerColour) finishOrder.push_back(colour);
    // A pawn at home never reacts again in this game.
    if (playerButtons[pawn]) playerButtons[pawn]->setEnabled(false);
  }
}

void GameScript::movementEnded(int pawn, SceneObject* destination) {
  // Movements end in the frame's tween step, before that frame's trigger reports: after a slow
  // frame that covers the whole movement the area has not reported the destination yet, and the
  // capture rule below must see it.
  if (auto* tracker = players[pawn]->get<PawnTracker>()) tracker->recordSquare(destination->name());
  if (playerSteps[pawn] == static_cast<int>(movementBlocks(colourOfPawn(pawn)).size()))
    notify("A " + colourName(colourOfPawn(pawn)) + " pawn reached home", colourOfPawn(pawn));
  InitializeDice();
}

}  // namespace zx::offline
