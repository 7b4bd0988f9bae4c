// Captures, finishing, the end of the game and leaving the board.
#include <spdlog/spdlog.h>

#include <algorithm>

#include "game/config/prefs_keys.h"
#include "game/offline/game_script.h"
#include "game/offline/pawn_tracker.h"
#include "game/offline/sound_manager_script.h"

namespace zx::offline {

// A colour counts as finished once its house total exceeds 3. applyFinishing() decides from these
// flags; this method then shows the overlays, takes over the resulting turn and, if the game is
// over, records it before scheduling the dialog.
void GameScript::applyFinishingRules() {
  std::array<bool, 4> finished{};
  for (Turn c : kAllColours) finished[colourIndex(c)] = totalInHouse(c) > 3;
  const FinishOutcome outcome = applyFinishing(playerTurn, finished, playerCount());
  for (Turn c : outcome.overlays) showOverlay(c);
  // The rules repeat at every turn start while a colour stays finished; the line says it once.
  if (!outcome.log.empty() &&
      std::find(logged_.begin(), logged_.end(), outcome.log) == logged_.end()) {
    logged_.push_back(outcome.log);
    spdlog::info("{}", outcome.log);
  }
  playerTurn = outcome.turn;
  if (outcome.gameOver) {
    recordGamePlayed();
    showPlaces();
    GameCompletedRoutine();
  }
}

void GameScript::showOverlay(Turn colour) {
  SceneObject* overlay = screenOf(colour);
  if (!overlay) return;
  // The overlay's own active state marks the first time, so the sound, notice and sparks don't
  // repeat when the rules run again on a later turn.
  if (!overlay->activeSelf()) {
    SoundManagerScript::play(SoundManagerScript::winAudioSource(device()));
    notify(colourName(colour) + " finished!", colour);
    overlay->setActive(true);
    celebrate(colour);
  }
  overlay->setActive(true);
}

// Counts games played to their end, so that the pause before leaving comes every
// numberofgameTOshowad-th game instead of every time.
void GameScript::recordGamePlayed() {
  // setUpBoard() has already set gameplayed to the stored count plus one, so saving it twice in
  // one game still counts once: a stored 4 becomes 5 both times.
  device().prefs().setInt(PrefsKeys::gameplayed, gameplayed);
  device().prefs().save();
}

// Compares the last mover's recorded square with those of the pawns captureOrder() lists, and
// sends each captured pawn back to its yard. It does nothing if no mover is recorded or the label
// matches no pawn.
void GameScript::resolveCaptures() {
  if (currentPlayerName == kNoSquare) return;
  const int mover = pawnOfLabel(currentPlayerName);
  if (mover < 0) return;
  currentPlayer = PawnTracker::colName(mover, device());
  const Turn moverColour = colourOfPawn(mover);
  std::array<int, kColours> captured{};
  for (Turn c : captureOrder(moverColour, playerCount())) {
    for (int n = 0; n < kPawnsPerColour; ++n) {
      const int p = pawnIndex(c, n);
      // This is a reference, so clearing it below changes the tracker's record itself.
      std::string& square = PawnTracker::colName(p, device());
      if (!isCapture(square, currentPlayer)) continue;
      SoundManagerScript::play(SoundManagerScript::dismissalAudioSource(device()));
      // Read before the pawn is moved, because flyHome() needs the square it was captured on.
      const Vec2 from = players[p] ? players[p]->position() : playerPositions[p];
      if (players[p]) players[p]->setPosition(playerPositions[p]);
      square = kNoSquare;
      playerSteps[p] = 0;
      // A capture gives the turn back to the mover's colour.
      playerTurn = moverColour;
      flyHome(p, from);
      ++captured[colourIndex(c)];
    }
  }
  // One notice per captured colour, with the pawns counted: two green pawns taken by red read "Red
  // captured 2 Green pawns". Each notice replaces the one before, so the last colour's stays
  // visible.
  for (Turn c : kAllColours)
    if (captured[colourIndex(c)] > 0)
      notify(colourName(moverColour) + " captured " +
                 (captured[colourIndex(c)] > 1
                      ? std::to_string(captured[colourIndex(c)]) + " " + colourName(c) + " pawns"
                      : "a " + colourName(c) + " pawn"),
             moverColour);
}

void GameScript::GameCompletedRoutine() {
  after(kGameOverDelay, [this] {
    if (gameCompletedScreen) gameCompletedScreen->setActive(true);
  });
}

void GameScript::ExitMethod() {
  SoundManagerScript::play(SoundManagerScript::buttonAudioSource(device()));
  if (confirmScreen) confirmScreen->setActive(true);
}

void GameScript::noMethod() {
  SoundManagerScript::play(SoundManagerScript::buttonAudioSource(device()));
  if (confirmScreen) confirmScreen->setActive(false);
}

void GameScript::yesMethod() { leaveOnce(); }

void GameScript::noGameCompleted() { leaveOnce(); }

// The first leave press decides: another one during the pause neither restarts the pause nor
// loads the menu a second time.
void GameScript::leaveOnce() {
  if (leaving_) return;
  leaving_ = true;
  startAd = Adstarted();
}

void GameScript::yesGameCompleted() {
  auto& prefs = device().prefs();
  gamecompleted = prefs.getInt(PrefsKeys::gamecompleted, 0) + 1;
  SoundManagerScript::play(SoundManagerScript::buttonAudioSource(device()));
  prefs.setInt(PrefsKeys::gamecompleted, gamecompleted);
  prefs.save();
  device().screens().load("Ludo");
}

CallHandle GameScript::Adstarted() {
  const int played = device().prefs().getInt(PrefsKeys::gameplayed, 0);
  const int period = numberofgameTOshowad;
  // With a period of 3, counts 3 and 6 pause and 4 does not; a count of 0 pauses too. A period of
  // 0 is handled apart because the remainder would divide by zero.
  const bool pause = period == 0 ? played == 0 : played % period == 0;
  if (pause) return after(kLeavePause, [this] { LoadMainMenu(); });
  LoadMainMenu();
  return {};
}

void GameScript::LoadMainMenu() {
  // On the direct path this runs before leaveOnce() has assigned startAd, so there the handle is
  // still the earlier one.
  startAd.cancel();
  SoundManagerScript::play(SoundManagerScript::buttonAudioSource(device()));
  device().screens().load("Offline_Menu");
}

}  // namespace zx::offline
