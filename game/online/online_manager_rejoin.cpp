// The way back into a running match. The server keeps a dropped player's seat for a grace
// period: a device whose connection broke mid-match connects again with the same token, and a
// login (a new start of the game) that finds its seat held goes straight into the match. Either
// way the device asks for the seat (Rejoin), takes the server's account of the match over
// (MatchRestored) and the match screen is rebuilt from it. When the seat is gone or the server
// cannot be reached in time the player is told the match was lost, as before.
#include <spdlog/spdlog.h>

#include "game/config/coin_text.h"
#include "game/config/static_strings.h"
#include "game/match/game_gui_controller.h"
#include "game/online/connection_lost_controller.h"
#include "game/online/matchmaking_rules.h"
#include "game/online/online_manager.h"
#include "game/session/game_manager.h"
#include "rules/match_restore.h"
#include "rules/table_key.h"

namespace zx::online {

namespace {
// "m": a public table, e.g. "ClassicTwoPlayer500". The stake only sets the prizes shown: the
// server books the coins by its own rules.
bool parseTableName(const std::string& key, MyGameMode& mode, MyGameType& type, int& stake) {
  const auto table = rules::parseTableKey(key);
  if (!table || table->kind == rules::TableKey::Kind::Private) return false;
  const auto named = parseMode(std::string(table->mode));
  if (!named) return false;
  mode = *named;
  type = table->kind == rules::TableKey::Kind::FourPlayer ? MyGameType::FourPlayer
                                                          : MyGameType::TwoPlayer;
  stake = static_cast<int>(table->stake);
  return true;
}
}  // namespace

bool OnlineManager::matchRunning() {
  auto& gm = GameManager::Instance();
  if (device().screens().current() != "GameScene" || !gm.gameSceneStarted || gm.offlineMode)
    return false;
  SceneObject* screen = device().scene().find("GameGUI");
  auto* gui = screen ? screen->get<GameGUIController>() : nullptr;
  return gui && !gui->matchOver();
}

int64_t OnlineManager::matchCoinsAfterStake() {
  SceneObject* screen = device().scene().find("GameGUI");
  auto* gui = screen ? screen->get<GameGUIController>() : nullptr;
  return gui ? gui->coinsAfterStake() : -1;
}

void OnlineManager::comeBackToMatch(DisconnectCause cause) {
  spdlog::info("{}: the match's connection was lost; connecting again", device().name());
  rejoin_.retry.cancel();
  rejoin_ = Rejoin{true,
                   false,
                   false,
                   device().time().time() + rejoinTimeout,
                   rejoin_.generation + 1,
                   {},
                   cause == DisconnectCause::ServerClosed};
  reconnectForMatch(rejoin_.generation);
}

void OnlineManager::reconnectForMatch(int generation) {
  if (generation != rejoin_.generation || !rejoin_.reconnecting) return;
  if (device().time().time() >= rejoin_.giveUpAt)
    return rejoinFailed("the game server could not be reached in time");
  RoomClient* r = rooms();
  if (!r) return rejoinFailed("no room service");
  r->reconnect();
}

void OnlineManager::onSeatHeld(const std::string& room, int actor, int secondsLeft) {
  RoomClient* r = rooms();
  if (!r || rejoin_.asked) return;
  spdlog::info("{}: the seat {} of room {} is held for {} s more; taking it back", device().name(),
               actor, room, secondsLeft);
  rejoin_.reconnecting = false;
  rejoin_.asked = true;
  rejoin_.retry.cancel();
  r->rejoinRoom(room, actor);
}

bool OnlineManager::takeMatchOver(const std::string& text) {
  auto parsed = rules::parseMatchRestore(text);
  if (auto* why = std::get_if<std::string>(&parsed)) {
    spdlog::warn("{}: the server's account of the match is unreadable: {}", device().name(), *why);
    return false;
  }
  const auto& restore = std::get<rules::MatchRestore>(parsed);
  RoomClient* r = rooms();
  const RoomProperties& props = r->roomProperties();
  auto& gm = GameManager::Instance();
  gm.resetAllData();
  if (auto key = props.find("m"); key != props.end()) {
    if (!parseTableName(key->second, gm.mode, gm.type, gm.payoutCoins)) return false;
  } else if (auto pc = props.find("pc"); pc != props.end()) {
    auto stake = parseStake(pc->second);
    auto pr = props.find("pr");
    auto mode = pr == props.end() ? std::optional(MyGameMode::Classic) : parseMode(pr->second);
    if (!stake || !mode) return false;
    gm.type = MyGameType::Private;
    gm.payoutCoins = *stake;
    gm.mode = *mode;
  } else {
    return false;
  }
  gm.requiredPlayers = restore.players;
  gm.botDiceValues.clear();
  gm.botDelays.clear();
  if (auto bt = props.find("bt"); bt != props.end() && !extractBotMoves(bt->second)) return false;
  gm.firstPlayerInGame = 0;
  if (auto fp = props.find("fp"); fp != props.end())
    gm.firstPlayerInGame = parseFirstSeat(fp->second, restore.players).value_or(0);
  size_t slot = 0;
  bool seated = false;
  const auto& pictures = builtInAvatars();
  for (const auto& id : restore.playerIds) {
    if (id == rooms()->memberName()) {
      seated = true;
      continue;
    }
    if (slot >= gm.opponentsIDs.size()) return false;
    gm.opponentsIDs[slot] = id;
    gm.opponentsAvatars[slot] = pictures.empty() ? nullptr : pictures[0];
    ++slot;
  }
  if (!seated) return false;
  gm.matchRestore = text;
  gm.rejoined = true;
  gm.GameScene = "GameScene";
  gm.gameSceneStarted = true;
  resetMatchmaking();
  spdlog::info("{}: back in the match of room {}", device().name(), r->roomName());
  device().screens().load(gm.GameScene);
  for (const auto& id : gm.opponentsIDs)
    if (!id.empty() && !PlayerObject::isBotId(id)) showOpponentName(id);
  return true;
}

// The seats are shown at once; the names follow as the profiles come.
void OnlineManager::showOpponentName(const std::string& id) {
  Backend* b = device().service<Backend>();
  if (!b) return;
  Ref<OnlineManager> self = this;
  b->getUserData(
      id,
      [self, id](const UserData& data) {
        auto it = data.find(MyPlayerData::PlayerName);
        if (!self || it == data.end()) return;
        // For a screen not started yet, and for one that is.
        auto& gm = self->device().slot<GameManager>();
        for (size_t slot = 0; slot < gm.opponentsIDs.size(); ++slot)
          if (gm.opponentsIDs[slot] == id) gm.opponentsNames[slot] = it->second.value;
        SceneObject* screen = self->device().scene().find("GameGUI");
        if (auto* gui = screen ? screen->get<GameGUIController>() : nullptr)
          gui->showPlayerName(id, it->second.value);
      },
      [id](const BackendError& e) {
        spdlog::info("rejoin: profile of {} not readable: {}", id, e.message);
      });
}

void OnlineManager::rejoinFailed(const std::string& why) {
  const bool wasInMatch = matchRunning();
  spdlog::info("{}: no way back into the match: {}", device().name(), why);
  rejoin_.retry.cancel();
  rejoin_.reconnecting = rejoin_.asked = rejoin_.tookOver = false;
  ++rejoin_.generation;
  if (auto* r = rooms(); r && r->inRoom()) r->leaveRoom();
  if (wasInMatch) return roomConnectionLost();
  // A new start whose match could not be taken back: the menu opens as after any login.
  auto* dialog = ConnectionLostController::Instance(device());
  if (dialog)
    dialog->showMatchLost("Your seat in the last match could not be taken back (" + why +
                              "), so that match has ended for you. Its stake of " +
                              coinText(GameManager::Instance().payoutCoins) +
                              " coins is not returned.",
                          {});
}

}  // namespace zx::online
