// The room connection of an online match. The server deals the throws, referees the moves and
// books the coins: without it the board can only show where the match stood. So when the
// connection breaks mid-match the board stops where it is, with a notice, until a rejoin
// rebuilds the screen from the server's account or the player is told the match is lost.
#include <spdlog/spdlog.h>

#include <utility>

#include "game/match/game_gui_controller.h"
#include "game/match/ludo_game_controller.h"
#include "game/match/match_notices.h"
#include "game/match/update_player_timer.h"

namespace zx {

void GameGUIController::onDisconnected(DisconnectCause cause) {
  if (cause == DisconnectCause::ClientRequest || !online_ || FinishWindowActive) return;
  haltForLostConnection();
}

void GameGUIController::haltForLostConnection() {
  if (std::exchange(halted_, true)) return;
  spdlog::info("match: the room connection is gone ({} turns); the board stops here",
               turnHashes.size());
  for (SceneObject* t : PlayersTimers)
    if (auto* ring = t ? t->get<UpdatePlayerTimer>() : nullptr) ring->Pause();
  held_.clear();
  readyPoll_.cancel();
  throwWait_.cancel();
  awaitingThrow_ = false;
  if (ludo) ludo->halt();
  if (notices) notices->showTurn(kReconnectingText, Color{1, 1, 1, 1});
}

}  // namespace zx
