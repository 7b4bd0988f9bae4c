/*
 * Fills and opens the results window. Finished players take the rows first, in the order given,
 * and the others follow until the rows run out. Filling can still withdraw the second prize, so
 * the prizes are laid out once before the rows and again after them.
 */
#include "game/match/game_finish_window_controller.h"

#include <string>

#include "game/config/coin_text.h"
#include "game/session/player_object.h"

namespace zx {

void GameFinishWindowController::showWindow(
    const std::vector<std::shared_ptr<PlayerObject>>& finished,
    const std::vector<std::shared_ptr<PlayerObject>>& others, int firstPrize, int secondPrize) {
  for (auto* row : AvatarsMain)
    if (row) row->setActive(false);
  if (secondPrize == 0 && PrizeMainObjects[1]) PrizeMainObjects[1]->setActive(false);
  centreLonePrize();
  if (prizeText[0]) prizeText[0]->text = coinText(firstPrize);
  if (prizeText[1]) prizeText[1]->text = coinText(secondPrize);
  if (prizeLabels[0]) prizeLabels[0]->text = "1st prize";
  if (prizeLabels[1]) prizeLabels[1]->text = "2nd prize";
  if (title)
    title->text =
        !finished.empty() && finished[0] && finished[0]->id == localId ? "You win!" : "Results";
  if (dim) dim->setActive(true);
  if (Window) Window->setActive(true);
  size_t row = 0;
  // A null player uses up no row, so the next one moves up.
  auto fill = [&](const std::shared_ptr<PlayerObject>& p, bool unfinished) {
    if (row >= AvatarsMain.size() || !p) return;
    if (AvatarsMain[row]) AvatarsMain[row]->setActive(true);
    if (AvatarsImage[row] && p->avatar) AvatarsImage[row]->picture = p->avatar;
    if (Names[row]) Names[row]->text = p->name;
    if (Backgrounds[row]) Backgrounds[row]->setActive(p->id == localId);
    // An unfinished player in the second row means fewer than two finishers were listed, so no
    // second prize is due. With one finisher and two others, rows 1 and 2 also lose their place
    // indicators; a single other keeps its own.
    if (unfinished && row == 1 && PrizeMainObjects[1]) PrizeMainObjects[1]->setActive(false);
    if (unfinished && others.size() >= 2 && placeIndicators[row])
      placeIndicators[row]->setActive(false);
    ++row;
  };
  for (auto& p : finished) fill(p, false);
  for (auto& p : others) fill(p, true);
  centreLonePrize();
}

// With the second prize hidden the first stands alone in the middle.
void GameFinishWindowController::centreLonePrize() {
  if (!PrizeMainObjects[0] || !PrizeMainObjects[1]) return;
  // Remembered before the first move. From x = -120 the prize goes to 0 when alone, and returns to
  // -120 once the second is active again.
  if (!firstPrizeX_) firstPrizeX_ = PrizeMainObjects[0]->position().x;
  const Vec2 at = PrizeMainObjects[0]->position();
  PrizeMainObjects[0]->setPosition({PrizeMainObjects[1]->activeSelf() ? *firstPrizeX_ : 0.f, at.y});
}

}  // namespace zx
