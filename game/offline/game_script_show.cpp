// What the pass-and-play board shows besides its rules: the turn banner, notices, count badges,
// a captured pawn's flight home, the places at the end and a finished colour's sparks.
#include <algorithm>
#include <cctype>
#include <cmath>

#include "game/config/animation_speed.h"
#include "game/offline/game_script.h"
#include "game/scenes/art/motion.h"

namespace zx::offline {

std::string GameScript::colourName(Turn colour) {
  std::string word(turnValue(colour));
  std::transform(word.begin() + 1, word.end(), word.begin() + 1,
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return word;
}

namespace {
Color colourOf(Turn colour) {
  switch (colour) {
    case Turn::Red:
      return Color::rgb(0xFF6B63);
    case Turn::Green:
      return Color::rgb(0x5BE07A);
    case Turn::Blue:
      return Color::rgb(0x7FB2FF);
    case Turn::Yellow:
      return Color::rgb(0xFFD23F);
    default:
      return Color{1, 1, 1, 1};
  }
}
constexpr std::array<const char*, 4> kPlaceWords = {"1st", "2nd", "3rd", "4th"};
}  // namespace

void GameScript::showTurnBanner() {
  if (!turnBanner) return;
  if (playerTurn == Turn::None) {
    turnBanner->text = "Game over";
    turnBanner->color = Color{1, 1, 1, 1};
    return;
  }
  turnBanner->text = colourName(playerTurn) + "'s turn";
  turnBanner->color = colourOf(playerTurn);
}

void GameScript::notify(const std::string& text, Turn colour) {
  lastNotice_ = text;
  if (!noticeObject || !noticeText) return;
  noticeText->text = text;
  noticeText->color = colourOf(colour);
  noticeObject->setActive(true);
  noticeHide_.cancel();
  noticeHide_ = after(kNoticeSeconds, [this] { noticeObject->setActive(false); });
}

// Pawns that stand on one square sit exactly on top of each other: the one drawn last carries
// the number. `moving` is left out (it is leaving its square).
void GameScript::refreshCountBadges(int moving) {
  std::array<int, kPawns> top{}, count{};
  top.fill(-1);
  for (int p = 0; p < kPawns; ++p) {
    if (countBadges[p]) countBadges[p]->setActive(false);
    if (p == moving || !players[p] || !players[p]->activeSelf() || playerSteps[p] == 0) continue;
    for (int q = 0; q <= p; ++q) {
      if (q != p &&
          (q == moving || !players[q] || !players[q]->activeSelf() || playerSteps[q] == 0))
        continue;
      if (distance(players[p]->position(), players[q]->position()) > 0.5f) continue;
      // q is the first pawn of p's group: count there, keep the one drawn last.
      ++count[q];
      if (top[q] < 0 || players[p]->siblingIndex() > players[top[q]]->siblingIndex()) top[q] = p;
      break;
    }
  }
  for (int q = 0; q < kPawns; ++q) {
    if (count[q] < 2 || top[q] < 0) continue;
    if (countBadges[top[q]]) countBadges[top[q]]->setActive(true);
    if (countTexts[top[q]]) countTexts[top[q]]->text = std::to_string(count[q]);
  }
}

// The rules put a captured pawn back at once; a stand-in of it flies the way while the pawn
// itself stays invisible in its yard, so no square is crossed by the pawn's own trigger area.
void GameScript::flyHome(int pawn, Vec2 from) {
  SceneObject* ghost = flightGhosts[pawn];
  Image* real = players[pawn] ? players[pawn]->get<Image>() : nullptr;
  const float amount = animationAmount(device().prefs());
  if (!ghost || !real || amount <= 0) return;
  const Vec2 to = playerPositions[pawn];
  real->tint.a = 0;
  ghost->setActive(true);
  ghost->setAsLastSibling();
  ghost->setPosition(from);
  Ref<Image> pawnImage = real;
  device().tweens().value(
      0, 1, kFlightSeconds / std::max(amount, 0.25f), Ease::Linear,
      [ghost, from, to, amount](float t) {
        ghost->setPosition(art::motion::flightPoint(from, to, t, amount));
        ghost->setRotation(art::motion::flightSpin(t, amount));
      },
      [ghost, pawnImage] {
        ghost->setActive(false);
        if (pawnImage) pawnImage->tint.a = 1;
      },
      ghost);
}

void GameScript::showPlaces() {
  if (!placesText) return;
  std::vector<Turn> order = finishOrder;
  for (Turn c : kAllColours)
    if (isInPlay(c, playerCount()) && std::find(order.begin(), order.end(), c) == order.end())
      order.push_back(c);
  std::string text;
  for (size_t i = 0; i < order.size() && i < kPlaceWords.size(); ++i) {
    if (!text.empty()) text += "\n";
    text += std::string(kPlaceWords[i]) + "  " + colourName(order[i]);
  }
  placesText->text = (order.empty() ? std::string() : colourName(order[0]) + " wins!\n") + text;
}

// The rolling die shakes while its sound plays and is upright again when the face shows.
void GameScript::rattle(SceneObject& die, const Animator::State* roll) {
  const float length = roll ? roll->length : 0, amount = animationAmount(device().prefs());
  die.setRotation(0);
  if (length <= 0 || amount <= 0) return;
  device().tweens().value(
      0, length, length, Ease::Linear,
      [&die, length, amount](float t) {
        die.setRotation(art::motion::rattleAngle(t, length, amount));
      },
      [&die] { die.setRotation(0); }, &die);
}

void GameScript::celebrate(Turn colour) {
  if (!celebration) return;
  if (SceneObject* overlay = screenOf(colour))
    celebration->object().setPosition(overlay->position());
  celebration->amount = animationAmount(device().prefs());
  celebration->burst();
}

}  // namespace zx::offline
