#pragma once
// One seat of a running match: who sits there, their profile and the seat's pieces on the
// match screen. Built by the match screen in seat order and held by shared_ptr in
// GameManager::playerObjects. Neither copied nor moved: a pending profile fetch refers to it.

#include <array>
#include <memory>
#include <string>
#include <string_view>

#include "game/session/my_player_data.h"
#include "platform/engine.h"

namespace zx {

class PlayerObject {
 public:
  // A bot id contains this anywhere.
  static constexpr std::string_view BotIdMarker = "_BOT";
  static bool isBotId(std::string_view id) {
    return id.find(BotIdMarker) != std::string_view::npos;
  }

  // A bot gets an invented profile from the device's random source; anyone else's profile is
  // fetched from the backend (data stays empty until it arrives, and on failure).
  PlayerObject(std::string name, std::string id, PictureRef avatar);
  PlayerObject(const PlayerObject&) = delete;
  PlayerObject& operator=(const PlayerObject&) = delete;

  // Fetches player `id`'s public data into `data`; dropped if this seat is gone by then.
  void getPlayerDataRequest(const std::string& id);

  // Pieces on the match screen, set by it.
  Ref<SceneObject> dice;
  std::array<Ref<SceneObject>, 4> pawns;
  Ref<SceneObject> homeLockObjects;  // shown while the home column is locked
  Ref<SceneObject> timer;
  Ref<SceneObject> AvatarObject;
  Ref<SceneObject> ChatBubble;
  Ref<SceneObject> ChatBubbleText;
  Ref<SceneObject> ChatbubbleImage;

  std::string name;
  PictureRef avatar;
  std::string id;
  bool isActive = true;  // false once the player has left the match
  MyPlayerData data;
  bool isBot = false;

 private:
  void inventBotProfile();

  std::shared_ptr<char> alive_ = std::make_shared<char>(0);
};

}  // namespace zx
