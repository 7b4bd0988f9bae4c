// The match's room events on the receiving side. Every event is checked when it arrives (a
// known sender who is the player it names, fields present and in range) and dropped with a log
// line otherwise. Turn events (throws, moves, turn ends, a finish) then wait in arrival order
// until this device has reached the turn they belong to and nothing of it is still moving, so
// that every board applies the same moves in the same order whatever the network's timing.
#include <spdlog/spdlog.h>

#include "game/config/prefs_keys.h"
#include "game/match/game_dice_controller.h"
#include "game/match/game_gui_controller.h"
#include "game/match/ludo_game_controller.h"
#include "game/match/ludo_pawn_controller.h"
#include "game/match/match_hooks.h"
#include "game/match/player_avatar_controller.h"
#include "game/session/game_manager.h"

namespace zx {

using namespace rules;

namespace {
constexpr size_t kMaxHeld = 64;  // a sender can never make a device hold more than this
}

void GameGUIController::mapActors() {
  playerOfActor_.clear();
  RoomClient* r = room();
  if (!r) return;
  for (auto& m : r->otherMembers()) {
    const int i = GetPlayerPosition(m.name);
    if (i >= 0) playerOfActor_.emplace_back(m.actorNumber, i);
  }
}

int GameGUIController::playerOfActor(int actor) {
  for (auto& [a, player] : playerOfActor_)
    if (a == actor) return player;
  // Seated before the room's member list had everyone: look once more.
  mapActors();
  for (auto& [a, player] : playerOfActor_)
    if (a == actor) return player;
  return -1;
}

void GameGUIController::onEvent(uint8_t code, const EventContent& content, int senderActor) {
  if (playerObjects.empty()) return;  // not started yet: nothing here can use it
  // A screen about to be rebuilt from the server's account: the new one hears it.
  if (!device().slot<GameManager>().matchRestore.empty()) return;
  switch (static_cast<EventCode>(code)) {
    case EventCode::DiceRoll:
      if (receiveDealtThrow(content, senderActor)) return;
      receiveTurnEvent(code, content, senderActor);
      return;
    case EventCode::SeedRevealed:
      receiveSeed(content, senderActor);
      return;
    case EventCode::PawnMove:
    case EventCode::PawnRemove:
    case EventCode::NextPlayerTurn:
    case EventCode::FinishedGame:
      receiveTurnEvent(code, content, senderActor);
      return;
    case EventCode::SendChatMessage:
    case EventCode::SendChatEmojiMessage:
      receiveChat(code, content, senderActor);
      return;
    case EventCode::AddFriend:
      receiveAddFriend(content, senderActor);
      return;
    case EventCode::PlayerAway:
    case EventCode::PlayerBack:
      receivePresence(code, content, senderActor);
      return;
    default:
      return;
  }
}

void GameGUIController::receiveChat(uint8_t code, const EventContent& content, int senderActor) {
  auto parsed = parseChatText(content);
  auto* msg = std::get_if<ChatText>(&parsed);
  const int i = playerOfActor(senderActor);
  if (!msg || i < 0 || msg->nickname != playerIds_[i]) {
    spdlog::warn("match: chat event {} from actor {} dropped", code, senderActor);
    return;
  }
  auto& p = *playerObjects[i];
  SceneObject *text = p.ChatBubbleText.get(), *image = p.ChatbubbleImage.get();
  if (code == rules::code(EventCode::SendChatMessage)) {
    if (image) image->setActive(false);
    if (text) {
      text->setActive(true);
      if (auto* t = text->get<Text>()) t->text = msg->text;
    }
  } else {
    const int number = parseDecimal(msg->text);
    if (number < 0 || emojiSprites.empty()) {
      spdlog::warn("match: emoji '{}' dropped", msg->text);
      return;
    }
    if (text) text->setActive(false);
    if (image) {
      image->setActive(true);
      if (auto* img = image->get<Image>())
        img->picture = emojiSprites[std::min<size_t>(number, emojiSprites.size() - 1)];
    }
  }
  if (auto* bubble = p.ChatBubble.get()) {
    bubble->setActive(true);
    // The bubble hides when its animation ends, as the sender's own does; a newer message
    // plays it again from the start.
    if (auto* anim = bubble->get<Animator>()) {
      Ref<SceneObject> shown = bubble;
      anim->play("MessageBubbleAnimation", [shown] {
        if (SceneObject* b = shown.get()) b->setActive(false);
      });
    }
  }
}

void GameGUIController::receiveAddFriend(const EventContent& content, int senderActor) {
  auto parsed = parseAddFriend(content);
  auto* add = std::get_if<rules::AddFriend>(&parsed);
  const int i = playerOfActor(senderActor);
  if (!add || i < 0 || add->sender != playerIds_[i]) {
    spdlog::warn("match: add-friend event from actor {} dropped", senderActor);
    return;
  }
  if (device().prefs().getInt(PrefsKeys::EnableFriendsRequests, 0) != 0) return;
  if (add->target == myId) holdFriendRequest(add->sender, add->shownName);
}

namespace {
int playerNamedBy(const TurnCommand& c) {
  return std::visit([](const auto& e) { return e.player; }, c);
}
}  // namespace

void GameGUIController::receiveTurnEvent(uint8_t code, const EventContent& content, int sender) {
  auto parsed = parseTurnCommand(code, content, playerIds_);
  // The server ends the turn of a player who is away (and reports their finish) for them.
  const bool forAway = sender == 0 && (code == rules::code(EventCode::NextPlayerTurn) ||
                                       code == rules::code(EventCode::FinishedGame));
  const auto* command = std::get_if<TurnCommand>(&parsed);
  const int from = forAway && command ? playerNamedBy(*command) : playerOfActor(sender);
  std::string why;
  if (auto* refused = std::get_if<std::string>(&parsed))
    why = *refused;
  else if (from < 0 || playerNamedBy(std::get<TurnCommand>(parsed)) != from)
    why = "sender is not the player it names";
  else if (from == myIndex)
    why = "names the local player";
  else if (held_.size() >= kMaxHeld)
    why = "too many events waiting";
  if (!why.empty()) {
    spdlog::warn("match: event {} from actor {} dropped: {}", code, sender, why);
    return;
  }
  held_.push_back({std::get<TurnCommand>(std::move(parsed)), from});
  drainHeld();
}

// Whether continuing local play (bots, animations, turns already received) can still bring the
// turn to `player`; if not, an event of theirs is late or repeated.
bool GameGUIController::canStillReach(int player) const {
  if (FinishWindowActive || !ludo) return false;
  if (!AllPlayersReady) return true;
  if (currentPlayerIndex == player) return true;
  if (!ludo->settled()) return true;
  const auto& current = *playerObjects[currentPlayerIndex];
  if (current.isBot || matchState.departing[currentPlayerIndex]) return true;
  // Another human's turn: only their own events, already waiting here, move it on.
  for (auto& e : held_)
    if (e.player == currentPlayerIndex) return true;
  return false;
}

void GameGUIController::onSettled() {
  if (!draining_) drainHeld();
}

void GameGUIController::drainHeld() {
  if (draining_) return;
  draining_ = true;
  while (!held_.empty()) {
    HeldEvent e = held_.front();
    if (e.leaves) {
      held_.pop_front();
      playerLeft(e.player);
      continue;
    }
    const bool finishOfAnother =
        std::holds_alternative<rules::FinishedGame>(e.command) && e.player != currentPlayerIndex;
    const bool ready =
        AllPlayersReady && ludo->settled() && (e.player == currentPlayerIndex || finishOfAnother);
    if (ready) {
      held_.pop_front();
      applyTurnEvent(e);
      continue;
    }
    if (canStillReach(e.player)) break;
    held_.pop_front();
    spdlog::warn("match: event {} of player {} dropped: its turn has passed",
                 code(codeOf(e.command)), e.player);
  }
  draining_ = false;
  applyDueDepartures();
}

bool GameGUIController::applyTurnEvent(const HeldEvent& e) {
  // A turn end after this device's results window changes nothing any more.
  if (FinishWindowActive && std::holds_alternative<NextPlayerTurn>(e.command)) return false;
  if (auto why = check(matchState, e.command, e.player)) {
    spdlog::warn("match: event {} of player {} refused: {}", code(codeOf(e.command)), e.player,
                 describe(*why));
    return false;
  }
  struct {
    GameGUIController& gui;
    void operator()(const DiceRoll& c) { gui.ludo->onDiceRoll(c.value, c.player); }
    void operator()(const PawnMove& c) { gui.ludo->onPawnMove(c.pawn, c.player, c.steps); }
    void operator()(const PawnRemove& c) { gui.ludo->onPawnRemove(c.player, c.pawn); }
    void operator()(const NextPlayerTurn& c) {
      gui.setCurrentPlayerIndex(c.player);
      gui.SetTurn();
    }
    void operator()(const rules::FinishedGame& c) {
      gui.SetFinishGame(gui.playerIds_[c.player], false);
    }
  } apply{*this};
  std::visit(apply, e.command);
  return true;
}

std::string GameGUIController::describeWaiting() const {
  std::string text =
      "player " + std::to_string(myIndex) + ", turn of " + std::to_string(currentPlayerIndex);
  if (!AllPlayersReady) text += ", not all ready";
  if (ludo && !ludo->settled()) text += ", moving";
  if (awaitingThrow_) text += ", awaiting a dealt throw";
  for (size_t k = 0; k < matchState.departing.size(); ++k)
    if (matchState.departing[k]) text += ", " + std::to_string(k) + " departing";
  if (!held_.empty()) {
    text += ", held:";
    for (const HeldEvent& e : held_)
      text += " " + std::to_string(e.player) +
              (e.leaves ? std::string("-leaves") : "/" + std::to_string(code(codeOf(e.command))));
  }
  return text;
}

// --- players who leave ------------------------------------------------------------------------

void GameGUIController::onMemberLeft(const RoomMember& member) {
  if (!device().slot<GameManager>().matchRestore.empty()) return;
  const int i = GetPlayerPosition(member.name);
  if (i < 0 || i == myIndex) return;
  // Before the first turn their ReadyToPlay may never come: the start stops waiting for them
  // now. Their turn is still skipped only when it comes, as on a device that has already
  // started, so that every device records the same turns.
  if (!AllPlayersReady) stopAwaiting(i);
  // The departure waits behind everything that arrived before it, so that every device takes
  // it at the same point of the match whatever its own pace.
  held_.push_back({NextPlayerTurn{i}, i, true});
  drainHeld();
}

void GameGUIController::playerLeft(int i) {
  hasLeft_[i] = true;
  if (!matchState.active[i]) {
    if (!matchState.finished[i]) return;  // their departure was applied already
    setPlayerDisconnected(i);             // finished already: nothing on the board changes
    CheckPlayersIfShouldFinishGame();
    return;
  }
  // The board changes when their turn comes, after all they sent before leaving.
  matchState.departing[i] = true;
}

void GameGUIController::stopAwaiting(int i) {
  if (notAwaited_[i]) return;
  notAwaited_[i] = true;
  --requiredToStart;
}

void GameGUIController::applyDueDepartures() {
  auto& departing = matchState.departing;
  if (FinishWindowActive || departing.empty()) return;
  // With nobody left to play, or one player and no other device in the room to keep in step
  // with, the departures all count now, so the match can end here too. Another device still in
  // the room (a finished player watching) may have seen the last turn end before the departure:
  // then it waits for the leaver's turn, as it does there.
  int staying = 0, leaving = 0;
  bool anotherDevice = false;
  for (size_t k = 0; k < playerObjects.size(); ++k) {
    const int i = static_cast<int>(k);
    if (i != myIndex && !matchState.isBot[k] && !hasLeft_[k]) anotherDevice = true;
    if (!matchState.active[k]) continue;
    (departing[k] ? leaving : staying) += 1;
  }
  if (leaving > 0 && (staying == 0 || (staying == 1 && !anotherDevice)) && ludo->settled()) {
    for (size_t k = 0; k < playerObjects.size() && !FinishWindowActive; ++k)
      if (departing[k]) {
        departing[k] = false;
        setPlayerDisconnected(static_cast<int>(k));
      }
    CheckPlayersIfShouldFinishGame();
    return;
  }
  if (!AllPlayersReady) return;
  const int i = currentPlayerIndex;
  if (!departing[i] || !ludo->settled()) return;
  for (auto& e : held_)
    if (e.player == i) return;
  departing[i] = false;
  setPlayerDisconnected(i);
  CheckPlayersIfShouldFinishGame();
}

void GameGUIController::setPlayerDisconnected(int i) {
  stopAwaiting(i);
  if (FinishWindowActive) return;
  auto* av = avatarOf(i);
  const bool wasFinished = av->finished;
  if (!wasFinished) --ActivePlayersInRoom;
  av->PlayerLeftRoom();
  if (auto* d = diceOf(i)) d->object().setActive(false);
  for (PawnCode sent : matchState.removePlayer(i))
    if (ludo) ludo->pawnAt(sent)->GoToInitPosition();
  if (i == currentPlayerIndex && ActivePlayersInRoom >= 2) {
    setCurrentPlayerIndex(currentPlayerIndex);
    if (AllPlayersReady) SetTurn();
  }
}

}  // namespace zx
