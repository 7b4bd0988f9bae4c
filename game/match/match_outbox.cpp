/*
 * Raises the local player's turn commands and the other room events. A turn command enters the
 * first send(), which checks it against the bound match state, encodes it and hands it to the
 * second; other events go to the second directly. The state is read here but not changed, so
 * sending a command does not apply it.
 */
#include "game/match/match_outbox.h"

#include <spdlog/spdlog.h>

#include "game/config/enums.h"

namespace zx {

// An encoded command is passed on to raiseEvent as it is, so a difference between the two types
// stops the build here.
static_assert(std::is_same_v<EventContent, rules::Content>,
              "room events carry the rules' contents");
// The game's own enumerations and the rules' codes name the same numbers.
static_assert(toInt(EnumGame::DiceRoll) == rules::code(rules::EventCode::DiceRoll));
static_assert(toInt(EnumGame::PawnMove) == rules::code(rules::EventCode::PawnMove));
static_assert(toInt(EnumGame::PawnRemove) == rules::code(rules::EventCode::PawnRemove));
static_assert(toInt(EnumRoom::NextPlayerTurn) == rules::code(rules::EventCode::NextPlayerTurn));
static_assert(toInt(EnumRoom::FinishedGame) == rules::code(rules::EventCode::FinishedGame));
static_assert(toInt(EnumRoom::ReadyToPlay) == rules::code(rules::EventCode::ReadyToPlay));
static_assert(toInt(EnumRoom::AddFriend) == rules::code(rules::EventCode::AddFriend));
static_assert(toInt(EnumRoom::SendChatMessage) == rules::code(rules::EventCode::SendChatMessage));
static_assert(toInt(EnumRoom::SendChatEmojiMessage) ==
              rules::code(rules::EventCode::SendChatEmojiMessage));
static_assert(toInt(EnumRoom::StartGame) == rules::code(rules::EventCode::StartGame));
static_assert(toInt(EnumRoom::StartWithBots) == rules::code(rules::EventCode::StartWithBots));
static_assert(toInt(EnumRoom::BeginPrivateGame) == rules::code(rules::EventCode::BeginPrivateGame));

// Keeps the addresses of state and players, so both must outlive the use of this outbox. The room
// function is asked again for each event, so its answer may change during the match.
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
    spdlog::warn("match: local command {} refused: {}", code, rules::describe(*why));
    return false;
  }
  send(rules::codeOf(command), rules::encode(command, *players_));
  // Also true for a match without a room: it means the rules allow the command, not that an event
  // went out.
  return true;
}

void MatchOutbox::send(rules::EventCode code, const EventContent& content) {
  // An empty room_ is tested first because calling an empty std::function throws.
  RoomClient* room = room_ ? room_() : nullptr;
  if (!room) return;
  room->raiseEvent(rules::code(code), content);
}

}  // namespace zx
