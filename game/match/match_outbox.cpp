#include "game/match/match_outbox.h"

#include <spdlog/spdlog.h>

namespace zx {

static_assert(std::is_same_v<EventContent, rules::Content>, "room events carry the rules' contents");

void MatchOutbox::bind(std::function<RoomClient*()> room, const rules::MatchState& state,
                       const rules::PlayerIds& players, int localPlayer) {
  room_ = std::move(room);
  state_ = &state;
  players_ = &players;
  local_ = localPlayer;
}

bool MatchOutbox::send(const rules::TurnCommand& command) {
  const auto code = rules::code(rules::codeOf(command));
  if (!state_) {
    spdlog::warn("match: command {} before the match started; not sent", code);
    return false;
  }
  if (auto why = rules::check(*state_, command, local_)) {
    spdlog::warn("match: local command {} refused: {}", code, *why);
    return false;
  }
  send(rules::codeOf(command), rules::encode(command, *players_));
  return true;
}

void MatchOutbox::send(rules::EventCode code, const EventContent& content) {
  RoomClient* room = room_ ? room_() : nullptr;
  if (!room) return;
  room->raiseEvent(rules::code(code), content);
  ++raised_;
}

}  // namespace zx
