/*
 * Maps a short window name to the scene object that stands for it, opens that window, and reads
 * back what the scene shows. Opening and reporting share only the device and the name: the report
 * looks the object up afresh, so frames may run in between. For the friends window it also reads
 * the rows from the menu component, not just the visible texts.
 */
#include "apps/zandorix/window_automation.h"

#include <nlohmann/json.hpp>

#include "game/friends/backend_friend_entry.h"
#include "game/friends/chat_service_listener.h"
#include "game/friends/friend_request_dialog.h"
#include "game/friends/facebook_friends_menu.h"
#include "game/online/connection_lost_controller.h"
#include "game/online/match_lost_text.h"
#include "game/scenes/friends_layout.h"
#include "game/session/game_manager.h"

namespace zx::app {

namespace {

struct Window {
  const char* name;
  const char* object;  // the object that is the window on screen
};
// A name added here also needs its branch in openWindow() and its place in knownWindows(); neither
// reads this table.
constexpr Window kWindows[] = {
    {"friends", "FriendsMenu"},
    {"code", "EnterPrivateCodeDialog"},
    {"invitation", "PrivateInvitationDialog"},
    {"friend-request", "FriendRequestDialog"},
    {"connection-lost", "ConnectionLostDialog"},
    {"match-lost", "MatchConnectionLostDialog"},
};

const Window* windowNamed(const std::string& name) {
  for (const auto& w : kWindows)
    if (name == w.name) return &w;
  return nullptr;
}

// A set invitationDialog is taken to mean that the dialogs exist; without this test each opening
// would build them again.
void ensureDialogs(Device& device) {
  if (!GameManager::Instance().invitationDialog) scenes::makeFriendsDialogs(device);
}

// Depth first, a parent's text before its children's. A hidden object ends its branch, so nothing
// beneath it is reported.
void collectTexts(const SceneObject& o, nlohmann::json& out) {
  if (!o.activeInHierarchy()) return;
  if (auto* t = o.get<Text>(); t && !t->text.empty()) out.push_back(t->text);
  for (size_t i = 0; i < o.childCount(); ++i) collectTexts(*o.child(i), out);
}

}  // namespace

bool isReportedWindow(const std::string& name) { return windowNamed(name) != nullptr; }

const char* knownWindows() {
  return "friends, code, invitation, friend-request, connection-lost, match-lost";
}

void openWindow(Device& device, const std::string& name) {
  const std::string sample = "A friend";
  if (name == "friends") return scenes::openFriendsWindow(device);
  if (name == "code") return scenes::openPrivateCodeDialog(device);
  ensureDialogs(device);
  if (name == "invitation") {
    if (auto* d = friends::ChatServiceListener::Instance(device))
      d->showInvitationDialog(0, sample, "sample", "00000000", 500);
  } else if (name == "friend-request") {
    if (auto* d = friends::FriendRequestDialog::Instance(device))
      d->showInvitationDialog(sample, "sample");
  } else if (auto* lost = online::ConnectionLostController::Instance(device)) {
    // Anything but connection-lost shows the lost match here, a name missing from kWindows
    // included.
    if (name == "connection-lost")
      lost->showDialog();
    else
      lost->showMatchLost(online::matchLostText({true, 500, 4500}, 5500), [] {});
  }
}

std::string windowReport(Device& device, const std::string& name) {
  DeviceScope scope(device);
  const Window* w = windowNamed(name);
  // An unknown name or an object not in the scene leaves this null, and the report then has shown
  // false and no texts.
  SceneObject* o = w ? device.scene().find(w->object) : nullptr;
  nlohmann::json texts = nlohmann::json::array();
  if (o) collectTexts(*o, texts);
  nlohmann::json j = {{"window", name},
                      {"screen", device.screens().current()},
                      {"shown", o && o->activeInHierarchy()},
                      {"texts", texts}};
  if (name == "friends") {
    // Hidden rows are listed too, marked by their own shown flag. Without a menu the array stays
    // empty.
    nlohmann::json entries = nlohmann::json::array();
    if (auto* menu = friends::FacebookFriendsMenu::Instance(device))
      for (const auto& ref : menu->friendsObjects)
        if (SceneObject* e = ref.get())
          if (auto* entry = e->get<friends::BackendFriendEntry>())
            entries.push_back(
                {{"id", entry->backendFriendID},
                 {"name", entry->shownName},
                 {"status", entry->statusIndicatorText ? entry->statusIndicatorText->text : ""},
                 {"shown", e->activeInHierarchy()}});
    j["entries"] = entries;
  }
  return j.dump();
}

}  // namespace zx::app
