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
#include "game/match/match_events.h"
#include "game/match/match_hooks.h"
#include "game/match/player_avatar_controller.h"
#include "game/session/game_manager.h"

namespace zx {

using namespace match;

namespace {
constexpr size_t kMaxHeld = 64;  // a sender can never make a device hold more than this
}

std::string GameGUIController::nameOfActor(int actor) const {
  RoomClient* r = device().service<RoomClient>();
  if (!r) return {};
  for (auto& m : r->otherMembers())
    if (m.actorNumber == actor) return m.name;
  return {};
}

int GameGUIController::playerOfActor(int actor) const {
  const std::string name = nameOfActor(actor);
  return name.empty() ? -1 : GetPlayerPosition(name);
}

void GameGUIController::onEvent(uint8_t code, const EventContent& content, int senderActor) {
  if (playerObjects.empty()) return;  // not started yet: nothing here can use it
  switch (code) {
    case toInt(EnumGame::DiceRoll):
    case toInt(EnumGame::PawnMove):
    case toInt(EnumGame::PawnRemove):
    case toInt(EnumRoom::NextPlayerTurn):
    case toInt(EnumRoom::FinishedGame):
      receiveTurnEvent(code, content, senderActor);
      return;
    case toInt(EnumRoom::SendChatMessage):
    case toInt(EnumRoom::SendChatEmojiMessage): {
      auto parsed = parseTextFrom(content);
      auto* msg = std::get_if<TextFromEvent>(&parsed);
      if (!msg || msg->nickname != nameOfActor(senderActor)) {
        spdlog::warn("match: chat event {} from actor {} dropped", code, senderActor);
        return;
      }
      const int i = GetPlayerPosition(msg->nickname);
      if (i < 0) return;
      auto& p = *playerObjects[i];
      SceneObject *text = p.ChatBubbleText.get(), *image = p.ChatbubbleImage.get();
      if (code == toInt(EnumRoom::SendChatMessage)) {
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
        if (auto* anim = bubble->get<Animator>()) anim->play("MessageBubbleAnimation");
      }
      return;
    }
    case toInt(EnumRoom::AddFriend): {
      auto parsed = parseAddFriend(content);
      auto* add = std::get_if<AddFriendEvent>(&parsed);
      if (!add || add->sender != nameOfActor(senderActor)) {
        spdlog::warn("match: add-friend event from actor {} dropped", senderActor);
        return;
      }
      if (device().prefs().getInt(PrefsKeys::EnableFriendsRequestes, 0) != 0) return;
      if (add->target == myId) MatchHooks::instance().callShowInvitation(add->sender, add->shownName);
      return;
    }
    default:
      return;
  }
}

void GameGUIController::receiveTurnEvent(uint8_t code, const EventContent& content, int sender) {
  const int players = static_cast<int>(playerObjects.size());
  const int from = playerOfActor(sender);
  int named = -1;
  std::string why;
  switch (code) {
    case toInt(EnumGame::DiceRoll): {
      auto p = parseDiceRoll(content, players);
      if (auto* e = std::get_if<DiceRollEvent>(&p)) named = e->player;
      else why = std::get<std::string>(p);
      break;
    }
    case toInt(EnumGame::PawnMove): {
      auto p = parsePawnMove(content, players);
      if (auto* e = std::get_if<PawnMoveEvent>(&p)) named = e->player;
      else why = std::get<std::string>(p);
      break;
    }
    case toInt(EnumGame::PawnRemove): {
      auto p = parsePawnRemove(content, players);
      if (auto* e = std::get_if<PawnRemoveEvent>(&p)) named = e->player;
      else why = std::get<std::string>(p);
      break;
    }
    case toInt(EnumRoom::NextPlayerTurn): {
      auto p = parseNextPlayerTurn(content, players);
      if (auto* e = std::get_if<NextPlayerTurnEvent>(&p)) named = e->player;
      else why = std::get<std::string>(p);
      break;
    }
    default: {
      auto p = parseFinishedGame(content);
      if (auto* e = std::get_if<FinishedGameEvent>(&p)) named = GetPlayerPosition(e->nickname);
      else why = std::get<std::string>(p);
      if (why.empty() && named < 0) why = "unknown nickname";
    }
  }
  if (why.empty() && (from < 0 || named != from)) why = "sender is not the player it names";
  if (why.empty() && from == myIndex) why = "names the local player";
  if (why.empty() && held_.size() >= kMaxHeld) why = "too many events waiting";
  if (!why.empty()) {
    spdlog::warn("match: event {} from actor {} dropped: {}", code, sender, why);
    return;
  }
  held_.push_back({code, content, from});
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
  if (current.isBot || departing_[currentPlayerIndex]) return true;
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
    const bool finishOfAnother = e.code == toInt(EnumRoom::FinishedGame) && e.player != currentPlayerIndex;
    const bool ready = AllPlayersReady && ludo->settled() && (e.player == currentPlayerIndex || finishOfAnother);
    if (ready) {
      held_.pop_front();
      applyTurnEvent(e);
      continue;
    }
    if (canStillReach(e.player)) break;
    held_.pop_front();
    spdlog::warn("match: event {} of player {} dropped: its turn has passed", e.code, e.player);
  }
  draining_ = false;
  applyDueDepartures();
}

bool GameGUIController::applyTurnEvent(const HeldEvent& e) {
  const int players = static_cast<int>(playerObjects.size());
  switch (e.code) {
    case toInt(EnumGame::DiceRoll): {
      auto ev = std::get<DiceRollEvent>(parseDiceRoll(e.content, players));
      int& sixes = sixesInARow_[e.player];
      sixes = ev.value == 6 ? sixes + 1 : 0;
      lastRoll_[e.player] = sixes >= 3 ? 0 : ev.value;  // a third six in a row is not played
      ludo->onDiceRoll(ev.value, ev.player);
      return true;
    }
    case toInt(EnumGame::PawnMove): {
      auto ev = std::get<PawnMoveEvent>(parsePawnMove(e.content, players));
      const PawnCode code = pawnCode(seatOfPlayer(ev.player), ev.pawn);
      if (ev.steps != lastRoll_[e.player] || !ludo->board().canMove(code, ev.steps)) {
        spdlog::warn("match: move of pawn {} by {} for player {} refused by the board", ev.pawn, ev.steps, ev.player);
        return false;
      }
      lastRoll_[e.player] = 0;
      ludo->onPawnMove(ev.pawn, ev.player, ev.steps);
      return true;
    }
    case toInt(EnumGame::PawnRemove): {
      auto ev = std::get<PawnRemoveEvent>(parsePawnRemove(e.content, players));
      ludo->onPawnRemove(ev.player, ev.pawn);
      return true;
    }
    case toInt(EnumRoom::NextPlayerTurn): {
      // A player who has just finished still ends the turn they finished in; one who left does not.
      const int v = std::get<NextPlayerTurnEvent>(parseNextPlayerTurn(e.content, players)).player;
      auto* av = avatarOf(v);
      if ((av->Active || av->finished) && v == currentPlayerIndex && !FinishWindowActive) {
        lastRoll_[v] = 0;  // a move in their next turn needs a throw of that turn
        sixesInARow_[v] = 0;
        setCurrentPlayerIndex(v);
        SetTurn();
        return true;
      }
      spdlog::info("match: turn end of player {} ignored", v);
      return false;
    }
    default:
      SetFinishGame(playerObjects[e.player]->id, false);
      return true;
  }
}

// --- players who leave ------------------------------------------------------------------------

void GameGUIController::onMemberLeft(const RoomMember& member) {
  const int i = GetPlayerPosition(member.name);
  if (i < 0 || i == myIndex) return;
  auto* av = avatarOf(i);
  if (!av->Active) {
    if (!av->finished) return;  // their departure was applied already
    setPlayerDisconnected(i);   // finished already: nothing on the board changes
    CheckPlayersIfShouldFinishGame();
    return;
  }
  // The board changes when their turn comes, after all they sent before leaving, so that every
  // device removes their pawns at the same point of the match.
  if (departing_[i]) return;
  departing_[i] = true;
  drainHeld();
  // Before the first turn their ReadyToPlay may never come: the start stops waiting for them
  // now. Their turn is still skipped only when it comes, as on a device that has already
  // started, so that every device records the same turns.
  if (departing_[i] && !AllPlayersReady) --requiredToStart;
}

void GameGUIController::applyDueDepartures() {
  if (FinishWindowActive || departing_.empty()) return;
  // With at most one player still really playing there are no turns left to keep in step:
  // the departures all count now, so the match can end here too.
  int staying = 0, leaving = 0;
  for (size_t k = 0; k < playerObjects.size(); ++k) {
    if (!avatarOf(static_cast<int>(k))->Active) continue;
    (departing_[k] ? leaving : staying) += 1;
  }
  if (leaving > 0 && staying <= 1) {
    for (size_t k = 0; k < playerObjects.size() && !FinishWindowActive; ++k)
      if (departing_[k]) {
        departing_[k] = false;
        setPlayerDisconnected(static_cast<int>(k));
      }
    CheckPlayersIfShouldFinishGame();
    return;
  }
  if (!AllPlayersReady) return;
  const int i = currentPlayerIndex;
  if (!departing_[i] || !ludo->settled()) return;
  for (auto& e : held_)
    if (e.player == i) return;
  departing_[i] = false;
  setPlayerDisconnected(i);
  CheckPlayersIfShouldFinishGame();
}

void GameGUIController::setPlayerDisconnected(int i) {
  --requiredToStart;
  if (FinishWindowActive) return;
  auto* av = avatarOf(i);
  const bool wasFinished = av->finished;
  if (!wasFinished) --ActivePlayersInRoom;
  av->PlayerLeftRoom();
  if (auto* d = diceOf(i)) d->object().setActive(false);
  if (!wasFinished && ludo) {
    for (int k = 0; k < 4; ++k)
      for (PawnCode sent : ludo->board().sendToYard(pawnCode(seatOfPlayer(i), k))) ludo->pawnAt(sent)->GoToInitPosition();
  }
  if (i == currentPlayerIndex && ActivePlayersInRoom >= 2) {
    setCurrentPlayerIndex(currentPlayerIndex);
    if (AllPlayersReady) SetTurn();
  }
}

}  // namespace zx
