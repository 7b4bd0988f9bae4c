/*
 * Drains a turn ring a little each frame and acts once when it is empty. The fill amount itself is
 * the clock: no elapsed time is kept, so a pause just stops the draining and a full ring is a
 * fresh turn. onEnable has to find the image and the session before any frame counts. At zero the
 * match controller takes over.
 */
#include "game/match/update_player_timer.h"

#include <algorithm>

#include "game/match/game_gui_controller.h"
#include "game/match/match_notices.h"
#include "game/session/game_manager.h"

namespace zx {

void UpdatePlayerTimer::Pause() {
  paused = true;
  warning_.stop();
}

void UpdatePlayerTimer::restartTimer() {
  paused = false;
  expired_ = false;
  if (timer) timer->fillAmount = 1;
}

void UpdatePlayerTimer::onEnable() {
  if (!timer) timer = object().get<Image>();
  session_ = &GameManager::Instance();
}

void UpdatePlayerTimer::onUpdate(float dt) {
  if (paused || !timer || !session_) return;
  auto& gm = *session_;
  playerTime = gm.playerTime;
  // Also keeps the division below from a zero or negative time.
  if (playerTime <= 0) playerTime = 20;
  // With playerTime 20, a frame of 0.5 s takes 0.025 off the ring.
  timer->fillAmount = std::clamp(timer->fillAmount - dt / playerTime, 0.f, 1.f);
  if (timer->fillAmount < 0.25f && !timeSoundsStarted) {
    if (!audioSources.empty() && audioSources[0])
      warning_ = device().audio().playStoppable(audioSources[0]);
    timeSoundsStarted = true;
  }
  if (timer->fillAmount <= 0 && !expired_) {
    warning_.stop();
    // Without this flag the block would run again on every frame the ring stays at zero.
    expired_ = true;
    gm.stopTimer = true;
    if (GUIController && GUIController->notices) {
      const int who = GUIController->currentPlayerIndex;
      GUIController->notices->notify(
          notice_text::timesUp(GUIController->shownName(who), GUIController->isLocal(who)),
          GUIController->seatColour(GUIController->seatOfPlayer(who)));
    }
    if (myTimer && GUIController)
      GUIController->SendFinishTurn();
    else if (GUIController)
      GUIController->ringRanOut();
  }
}

void UpdatePlayerTimer::onDisable() {
  warning_.stop();
  if (timer) timer->fillAmount = 1;
  paused = false;
  expired_ = false;
}

}  // namespace zx
