#pragma once
// A seat's avatar frame: name, picture, the crown of the winner, the place badge and the mark
// of a player who left.

#include <vector>

#include "platform/engine.h"

namespace zx {

class PlayerAvatarController : public Component {
 public:
  Text* Name = nullptr;
  Image* Avatar = nullptr;
  SceneObject* Timer = nullptr;
  SceneObject* leftRoomObject = nullptr;
  SceneObject* MainObject = nullptr;
  SceneObject* Crown = nullptr;
  SceneObject* BotMark = nullptr;  // "BOT" on the picture of a computer player
  Image* Position = nullptr;
  std::vector<PictureRef> PositionSprites;  // place p is element p - 1
  bool Active = true;
  bool finished = false;
  SoundRef PlayerLeftRoomAudio;

  void PlayerLeftRoom();
  void setPositionSprite(int place);
};

}  // namespace zx
