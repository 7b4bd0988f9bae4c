#pragma once
// Sends a challenge's invitation once the private room it names exists: whoever challenges a
// friend sets GameManager::challengedFriendID and creates the private room; when the room is
// created the friend gets its code and stake. Lives on the long-lived invitation dialog object.

#include "platform/engine.h"
#include "platform/room.h"

namespace zx::friends {

class ChallengeSender : public Component, public RoomListener {
 public:
  void onCreate() override;
  void onDestroy() override;
  void onCreatedRoom() override;
  void onCreateRoomFailed(RoomError error, const std::string& message) override;
};

}  // namespace zx::friends
