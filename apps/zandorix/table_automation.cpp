/*
 * Picks one table on the menu for a headless client, tells when its match has ended, and describes
 * the result. step() waits until the menu is current and its social controller exists, then writes
 * the choice into GameManager and starts the matching kind of game. picked_ latches at that point;
 * finished() and searching() combine it with the live scene and session state. tableReport() needs
 * no automation object and reads the board directly.
 */
#include "apps/zandorix/table_automation.h"

#include <spdlog/spdlog.h>

#include <cstdio>
#include <nlohmann/json.hpp>

#include "game/match/game_gui_controller.h"
#include "game/match/player_avatar_controller.h"
#include "game/menu/facebook_manager.h"
#include "game/menu/selected_table_button_clicked.h"
#include "game/online/connection_lost_controller.h"
#include "game/online/control_avatars.h"
#include "game/online/match_finding.h"
#include "game/online/online_manager.h"
#include "game/session/game_manager.h"

namespace zx::app {

namespace {
GameGUIController* matchScreen(Device& device) {
  SceneObject* o = device.scene().find("GameGUI");
  return o ? o->get<GameGUIController>() : nullptr;
}

bool joinFailedShown(Device& device) {
  auto* screen = online::ControlAvatars::Instance(device);
  return screen && screen->FailedToJoinRoomWindow &&
         screen->FailedToJoinRoomWindow->activeInHierarchy();
}

// The notice of a match that ended with its connection, while it shows.
const Text* matchLostNotice(Device& device) {
  DeviceScope scope(device);
  auto* lost = online::ConnectionLostController::Instance(device);
  if (!lost || !lost->matchLostCanvas || !lost->matchLostCanvas->activeSelf()) return nullptr;
  return lost->matchLostText.get();
}
}  // namespace

void TableAutomation::step() {
  if (picked_) return;
  if (device_.screens().current() == "GameScene") {
    DeviceScope scope(device_);
    // Back in the match this table was played in before: it plays on from there.
    if (GameManager::Instance().rejoined) picked_ = true;
    return;
  }
  if (device_.screens().current() != "MenuScene") return;
  auto* fb = menu::FacebookManager::Instance(device_);
  // Nothing is latched yet, so the next frame tries again.
  if (!fb) return;
  DeviceScope scope(device_);
  auto& gm = GameManager::Instance();
  gm.mode = choice_.mode;
  gm.type = choice_.type;
  gm.payoutCoins = choice_.stake;
  // Two seats for TwoPlayer; every other type, Private included, needs four.
  gm.requiredPlayers = choice_.type == MyGameType::TwoPlayer ? 2 : 4;
  picked_ = true;
  spdlog::info("table automation: {}{}",
               online::OnlineManager::matchmakingKey(choice_.mode, choice_.type, choice_.stake),
               choice_.vsComputer ? " against the computer" : "");
  // Tested before the type, so a Private choice with vsComputer set plays four seats against the
  // computer and opens no room.
  if (choice_.vsComputer) {
    menu::playAgainstComputer(device_, gm.requiredPlayers, choice_.stake);
    return;
  }
  if (choice_.type == MyGameType::Private) {
    // As the private table's start does: the screen opens, then the room with its code.
    gm.JoinedByID = false;
    online::ensureMatchFinding(device_).MatchPlayer();
    if (auto* online = online::OnlineManager::Instance(device_)) online->CreatePrivateRoom();
    return;
  }
  fb->startRandomGame();
}

bool TableAutomation::searching() const {
  if (!picked_) return true;
  DeviceScope scope(device_);
  return !GameManager::Instance().gameSceneStarted;
}

// On the match screen only the board's own state or the lost-match notice counts. Elsewhere the
// table is done once no search or started match remains, or when the join-failed window shows,
// even if a search is still flagged.
bool TableAutomation::finished() const {
  if (!picked_) return false;
  if (GameGUIController* gui = matchScreen(device_))
    return gui->matchOver() || matchLostNotice(device_);
  auto* online = online::OnlineManager::Instance(device_);
  DeviceScope scope(device_);
  const bool searching =
      online && (online->matchmaking() || GameManager::Instance().gameSceneStarted);
  return !searching || joinFailedShown(device_);
}

std::string tableReport(Device& device, const std::string& loginJson) {
  // Parsing with exceptions off turns bad input into a discarded value, which is no object, so the
  // report then starts from an empty one.
  nlohmann::json j = nlohmann::json::parse(loginJson, nullptr, false);
  if (!j.is_object()) j = nlohmann::json::object();
  nlohmann::json places = nlohmann::json::object();
  int turns = 0;
  std::string hash;
  bool over = false;
  if (GameGUIController* gui = matchScreen(device)) {
    DeviceScope scope(device);
    over = gui->matchOver();
    int place = 0;
    // Finishing order becomes a number counted from 1: the final places b, a give b 1 and a 2.
    for (const auto& id : gui->finalPlaces()) places[id] = ++place;
    turns = static_cast<int>(gui->turnHashes.size());
    if (gui->halted()) j["board_stopped"] = true;
    if (!gui->turnHashes.empty()) {
      // Sixteen hex digits and the terminator. Zero padding keeps the length fixed: 255 becomes
      // 00000000000000ff.
      char text[17];
      std::snprintf(text, sizeof text, "%016llx",
                    static_cast<unsigned long long>(gui->turnHashes.back()));
      hash = text;
    }
  }
  j["places"] = places;
  j["turns"] = turns;
  j["board_hash"] = hash;
  j["match_over"] = over;
  {
    DeviceScope scope(device);
    if (GameManager::Instance().rejoined) j["rejoined"] = true;
    if (const Text* lost = matchLostNotice(device)) j["match_lost"] = lost->text;
  }
  return j.dump();
}

}  // namespace zx::app
