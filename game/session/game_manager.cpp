#include "game/session/game_manager.h"

namespace zx {

// "Process-wide" means per device: each device of a process has its own session.
GameManager& GameManager::Instance() { return currentDevice().slot<GameManager>(); }

void GameManager::resetAllData() {
  gameSceneStarted = false;
  matchRestore.clear();
  rejoined = false;
  eventsSinceRestore.clear();
  readyPlayersCount = 1;
  opponentsIDs = emptyOpponents<std::string>();
  opponentsAvatars = emptyOpponents<PictureRef>();
  opponentsNames = emptyOpponents<std::string>();
  currentPlayersCount = 0;
  opponentDisconnected = false;
  offlineMode = false;
  stopTimer = false;
  iWon = false;
  iDraw = false;
}

void GameManager::resetTurnVariables() { stopTimer = false; }

}  // namespace zx
