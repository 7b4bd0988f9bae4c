#include "game/offline/game_script.h"

#include <spdlog/spdlog.h>

#include "game/config/prefs_keys.h"
#include "game/offline/main_menu_script.h"
#include "game/session/scene_refs.h"

namespace zx::offline {

int GameScript::playerCount() const { return MainMenuScript::howManyPlayers(device()); }

int& GameScript::totalInHouse(Turn colour) {
  switch (colour) {
    case Turn::Red:
      return totalRedInHouse;
    case Turn::Green:
      return totalGreenInHouse;
    case Turn::Blue:
      return totalBlueInHouse;
    default:
      return totalYellowInHouse;
  }
}

SceneObject* GameScript::frameOf(Turn colour) const {
  const std::array<SceneObject*, 4> frames = {frameRed, frameGreen, frameBlue, frameYellow};
  return colour == Turn::None ? nullptr : frames[colourIndex(colour)];
}

SceneObject* GameScript::screenOf(Turn colour) const {
  const std::array<SceneObject*, 4> screens = {redScreen, greenScreen, blueScreen, yellowScreen};
  return colour == Turn::None ? nullptr : screens[colourIndex(colour)];
}

SceneObject* GameScript::diceAnchorOf(Turn colour) const {
  const std::array<SceneObject*, 4> anchors = {redDiceRollPos, greenDiceRollPos, blueDiceRollPos,
                                               yellowDiceRollPos};
  return colour == Turn::None ? nullptr : anchors[colourIndex(colour)];
}

std::vector<SceneObject*>& GameScript::movementBlocks(Turn colour) {
  switch (colour) {
    case Turn::Red:
      return redMovementBlocks;
    case Turn::Green:
      return greenMovementBlocks;
    case Turn::Blue:
      return blueMovementBlocks;
    default:
      return yellowMovementBlocks;
  }
}

GameScript::Handler GameScript::handlerOf(int pawn) {
#define ZX_HANDLER_ENTRY(colour, Colour, numeral, pawn) &GameScript::colour##Player##numeral##_UI,
  static constexpr std::array<Handler, kPawns> handlers = {ZX_OFFLINE_PAWNS(ZX_HANDLER_ENTRY)};
#undef ZX_HANDLER_ENTRY
  return handlers[static_cast<size_t>(pawn)];
}

// The die's source is there from the start, so that no tap can find it missing.
// The board is meant to be reached from the menu, which sets the count. Opened any other way
// (say directly by name) it would have none, and red would play alone for ever.
int GameScript::choosePlayerCount() {
  int& count = MainMenuScript::howManyPlayers(device());
  if (count < 2 || count > 4) {
    spdlog::warn("The board opened with no player count chosen ({}); playing with {}", count,
                 kFallbackPlayers);
    count = kFallbackPlayers;
  }
  return count;
}

void GameScript::onCreate() { randomNo = &device().random(); }

void GameScript::onStart() {
  if (!setUp_) setUpBoard();
}

void GameScript::setUpBoard() {
  setUp_ = true;
  // Only a finished game raises the stored count (see recordGamePlayed); opening reads it.
  gameplayed = device().prefs().getInt(PrefsKeys::gameplayed, 0) + 1;
  for (auto* animation : diceRollAnimations) setShown(animation, false);
  for (int p = 0; p < kPawns; ++p)
    if (players[p]) playerPositions[p] = players[p]->position();
  for (auto* border : playerBorders) setShown(border, false);
  for (Turn c : kAllColours) setShown(screenOf(c), false);

  const int count = choosePlayerCount();
  playerTurn = firstTurn(count);
  for (Turn c : kAllColours) setShown(frameOf(c), c == playerTurn);
  // Two players keep the die where the layout put it.
  if (count != 2) moveDieTo(playerTurn);
  for (int p = 0; p < kPawns; ++p)
    if (!isInPlay(colourOfPawn(p), count)) setShown(players[p], false);
  for (auto* ghost : flightGhosts) setShown(ghost, false);
  showTurnBanner();
}

}  // namespace zx::offline
