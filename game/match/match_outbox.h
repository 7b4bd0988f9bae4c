#pragma once
// The one place a match device raises room events. A turn command of the local player is
// checked against the match state first, with the same check every receiver runs, so a tap the
// rules refuse sends nothing; the command then goes to the room, when the match has one.

#include <functional>

#include "platform/room.h"
#include "rules/match_state.h"

namespace zx {

class MatchOutbox {
 public:
  // `room` gives the room of the match, or null for a match without one (against the computer).
  void bind(std::function<RoomClient*()> room, const rules::MatchState& state,
            const rules::PlayerIds& players, int localPlayer);

  // Checks and raises a command of the local player; false, with a log line, when the rules refuse
  // it.
  bool send(const rules::TurnCommand& command);
  // Raises an event that is no turn command (readiness, chat, a friend request).
  void send(rules::EventCode code, const EventContent& content);

 private:
  std::function<RoomClient*()> room_;
  const rules::MatchState* state_ = nullptr;
  const rules::PlayerIds* players_ = nullptr;
  int local_ = -1;
};

}  // namespace zx
