/*
 * Marks a seat's frame when its player leaves or takes a place; a finished player's frame stays
 * unchanged on leaving.
 */
#include "game/match/player_avatar_controller.h"

namespace zx {

void PlayerAvatarController::PlayerLeftRoom() {
  if (finished) return;
  if (PlayerLeftRoomAudio) device().audio().play(PlayerLeftRoomAudio);
  Active = false;
  if (Name) Name->text.clear();
  if (MainObject) MainObject->setScale({0.8f, 0.8f});
  if (leftRoomObject) leftRoomObject->setActive(true);
}

void PlayerAvatarController::setPositionSprite(int place) {
  // A place without a picture leaves the badge as it was.
  if (!Position || place < 1 || place > static_cast<int>(PositionSprites.size())) return;
  Position->picture = PositionSprites[place - 1];
  Position->object().setActive(true);
}

}  // namespace zx
