/*
 * Shows one pawn and animates it, while its position and joint are read from the board through the
 * controller. A tap goes through moveLocal and a bot's or received move through MakeMovePC; both
 * reach startMove, which calls back GoToStartPosition or MoveBySteps. These are built from
 * MoveDelayed steps, and the last step ends in MoveFinished, which reports the arrival to the
 * controller. A captured pawn flies back through the same steps with returning_ set, and that flag
 * keeps its landing from being reported as an arrival.
 */
#include "game/match/ludo_pawn_controller.h"

#include <string>

#include "game/config/animation_speed.h"
#include "game/match/game_gui_controller.h"
#include "game/match/ludo_game_controller.h"
#include "game/match/ludo_path_object_controller.h"
#include "game/scenes/art/motion.h"
#include "game/session/game_manager.h"

namespace zx {

using namespace rules;

int LudoPawnController::currentPosition() const {
  return ludoController->board().pawn(code()).currentPosition;
}
bool LudoPawnController::isOnBoard() const {
  return ludoController->board().pawn(code()).isOnBoard;
}
bool LudoPawnController::inJoint() const { return ludoController->board().inJoint(code()); }
bool LudoPawnController::mainInJoint() const {
  return ludoController->board().pawn(code()).mainInJoint;
}
// Null when the pawn is in no joint, so callers check inJoint first or test the result.
LudoPawnController* LudoPawnController::pawnInJoint() const {
  const PawnCode partner = ludoController->board().pawn(code()).pawnInJoint;
  return partner == kNoPawn ? nullptr : ludoController->pawnAt(partner);
}

void LudoPawnController::onCreate() {
  // Scale and place are taken as the layout left them. The place is the pawn's yard spot, where a
  // capture returns it, so the pawn must not have been moved before this.
  initScale = object().scale();
  initPosition = object().position();
  if (!button) button = object().get<Button>();
  if (button) {
    button->interactable = false;
    button->addClickHandler([this] { MakeMove(); });
  }
  canMakeJoint = GameManager::Instance().mode == MyGameMode::Master;
  motionAmount = animationAmount(device().prefs());
}

// A pawn that can move is also highlighted. A refusal leaves an earlier highlight as it is.
bool LudoPawnController::CheckIfCanMove(int steps) {
  if (!ludoController->board().canMove(code(), steps)) return false;
  Highlight(true);
  return true;
}

void LudoPawnController::Highlight(bool active) {
  auto& gm = GameManager::Instance();
  // During a bot's turn the request is overruled, so its pawns never become tappable on this
  // screen.
  const bool on = active && !(gm.currentPlayer && gm.currentPlayer->isBot);
  if (button) button->interactable = on;
  if (highlight) highlight->setActive(on);
  // A pawn that may move is drawn over the others on its square, so that a tap on it reaches it.
  if (on) object().setAsLastSibling();
}

void LudoPawnController::MakeMove() { ludoController->moveLocal(*this); }

void LudoPawnController::MakeMovePC() {
  // Marks the move as not local before startMove passes the flag to a joint partner.
  myTurn = false;
  ludoController->gUIController->PauseTimers();
  ludoController->startMove(*this, false);
}

void LudoPawnController::GoToStartPosition() {
  showCount(0);
  object().setAsLastSibling();
  MoveDelayed(0, initPosition, ludoController->squarePosition(seat, 0), MoveToStartPositionSpeed,
              true, true);
}

// Needs at least one step, since the arrival is reported by the last one and the controller waits
// for it. From index 10 with 3 steps the pawn goes 10 to 11, 11 to 12 and 12 to 13, starting 0, 1
// and 2 step times from now.
void LudoPawnController::MoveBySteps(int fromIndex, int steps) {
  showCount(0);
  RepositionPawns(ludoController->board().squareOf(seat, fromIndex));
  // Must follow RepositionPawns, which restacks the square and could leave another pawn above the
  // one setting off.
  object().setAsLastSibling();
  for (int i = 0; i < steps; ++i)
    MoveDelayed(i, ludoController->squarePosition(seat, fromIndex + i),
                ludoController->squarePosition(seat, fromIndex + i + 1), singlePathSpeed,
                i == steps - 1, true);
}

void LudoPawnController::MoveDelayed(int delayIndex, Vec2 from, Vec2 to, float time, bool last,
                                     bool playSound) {
  object().setScale({initScale.x * 1.2f, initScale.y * 1.2f});
  auto step = [this, from, to, time, last, playSound] {
    if (playSound && !sound.empty()) {
      // The sounds are played in rotation: with three of them the steps use 0, 1, 2 and then 0
      // again.
      device().audio().play(sound[currentAudioSource % sound.size()]);
      ++currentAudioSource;
    }
    // Each step starts from its computed square, so an inexact end of the step before does not add
    // up along the walk.
    object().setPosition(from);
    SceneObject* self = &object();
    // The same straight, linear step the rules time; the hop (or a captured pawn's arc) is drawn
    // on top of it and is back on the line when the step ends.
    const bool flight = returning_;
    tweens_.push_back(device().tweens().value(
        0, 1, time, Ease::Linear,
        [this, from, to, flight](float t) {
          if (flight) {
            UpdatePosition(art::motion::flightPoint(from, to, t, motionAmount));
            object().setRotation(art::motion::flightSpin(t, motionAmount));
          } else {
            UpdatePosition(from + (to - from) * t +
                           Vec2{0, art::motion::hopLift(t, kHopHeight, motionAmount)});
          }
        },
        last ? std::function<void()>([this] { MoveFinished(); }) : std::function<void()>(), self));
  };
  // The first step runs within this call, the later ones at multiples of singlePathSpeed, so in a
  // walk each begins as the one before ends.
  if (delayIndex == 0)
    step();
  else
    after(singlePathSpeed * static_cast<float>(delayIndex), step);
}

void LudoPawnController::MoveFinished() {
  tweens_.clear();
  resetScale();
  object().setRotation(0);
  // A captured pawn's landing stops here; reported as an arrival, it could complete a move whose
  // own pawns are still walking.
  if (returning_) {
    returning_ = false;
    return;
  }
  ludoController->pawnArrived(*this);
}

void LudoPawnController::GoToInitPosition() {
  if (killedPawnSound) device().audio().play(killedPawnSound);
  // A tween still running would go on setting the position against the flight home.
  for (auto& t : tweens_) t.cancel();
  tweens_.clear();
  showCount(0);
  object().setAsLastSibling();
  showJoint(false);
  // Set before MoveDelayed, whose first step runs at once and reads the flag to choose the arc
  // over the hop.
  returning_ = true;
  MoveDelayed(0, object().position(), initPosition, MoveToStartPositionSpeed, true, false);
}

void LudoPawnController::showJoint(bool joint) {
  if (pawnTop) pawnTop->setActive(!joint);
  if (pawnTopMultiple) pawnTopMultiple->setActive(joint);
}

void LudoPawnController::showCount(int pawnsOnSquare) {
  if (!countBadge) return;
  countBadge->setActive(pawnsOnSquare >= 2);
  if (countText)
    countText->text = pawnsOnSquare >= 2 ? std::to_string(pawnsOnSquare) : std::string();
}

void LudoPawnController::RepositionPawns(int squareId) {
  const auto& board = ludoController->board();
  const SquareState& sq = board.square(squareId);
  const int count = sq.count;
  // An empty square has nothing to arrange, and the spacing below divides by the count.
  if (count == 0) return;
  const int me = GameManager::Instance().myPlayerIndex;
  // Other players' pawns first, the local player's last: right and on top.
  std::array<LudoPawnController*, kPawns> order{};
  int n = 0;
  for (int i = 0; i < count; ++i) {
    LudoPawnController* p = ludoController->pawnAt(sq.pawns[i]);
    if (p->playerIndex == me) {
      order[n++] = p;
    } else {
      // Shifting the list puts another player's pawn in front: the stored order A, mine, B becomes
      // B, A, mine.
      for (int k = n; k > 0; --k) order[k] = order[k - 1];
      order[0] = p;
      ++n;
    }
  }
  const Vec2 centre = ludoController->squares[squareId]->object().position();
  // The pawns share a width of 20 around the centre and shrink as they grow in number: two stand
  // at -5 and +5 with scale 0.95, four at -7.5, -2.5, 2.5 and 7.5 with 0.85. A single pawn stays
  // centred at full size.
  const float s = 20.f / static_cast<float>(count);
  const float f = 1.05f - 0.05f * static_cast<float>(count);
  for (int j = 0; j < n; ++j) {
    order[j]->object().setPosition({centre.x + s * j + s / 2 - s * count / 2.f, centre.y});
    order[j]->object().setScale({f * initScale.x, f * initScale.y});
    // Raised from left to right, so the rightmost ends on top and carries the badge.
    order[j]->object().setAsLastSibling();
    order[j]->showCount(j == n - 1 ? count : 0);
  }
}

}  // namespace zx
