/*
 * Performs one login on the login screen, recognises when it has ended and describes the result as
 * JSON. step() waits until the login screen offers something to press, or notes that a login is
 * already running; either way pressed_ is set, so the attempt is made at most once. finished()
 * judges the outcome from the dialogs, the current screen and the player data, so it can turn true
 * even when nothing was pressed here. loginReport() stands apart from the class and takes a
 * snapshot of the same sources.
 */
#include "apps/zandorix/login_automation.h"

#include <spdlog/spdlog.h>

#include <nlohmann/json.hpp>

#include "apps/zandorix/match_finding_report.h"
#include "apps/zandorix/options.h"
#include "apps/zandorix/scene_queries.h"
#include "game/config/prefs_keys.h"
#include "game/menu/init_menu_script.h"
#include "game/online/connection_lost_controller.h"
#include "game/online/login_screen_refs.h"
#include "game/online/online_manager.h"
#include "game/session/game_manager.h"

namespace zx::app {

namespace {

using online::ConnectionLostController;
using online::LoginScreenRefs;
using online::OnlineManager;

// The controller can exist while its dialog is hidden, so the canvas being active in the hierarchy
// decides.
bool connectionLostShown(Device& device) {
  auto* dialog = ConnectionLostController::Instance(device);
  return dialog && dialog->canvas && dialog->canvas->activeInHierarchy();
}

bool pressButton(Device& device, std::string_view path) {
  SceneObject* o = device.scene().find(path);
  Button* b = o ? o->get<Button>() : nullptr;
  return b && b->press();
}

// The menu's message dialog (not enough coins, a table that did not start), null when closed.
nlohmann::json menuMessageShown(Device& device) {
  auto* menu = menu::InitMenuScript::Instance(device);
  if (!menu || !visible(menu->dialog) || !menu->dialogText) return nullptr;
  return menu->dialogText->text;
}

}  // namespace

void LoginAutomation::step() {
  if (pressed_ || device_.screens().current() != "LoginSplash") return;
  auto* online = OnlineManager::Instance(device_);
  if (!online) return;
  // Pressing now would put a second login on top of the one under way.
  if (online->loginUnderWay() || online->loggedIn()) {
    pressed_ = true;  // the automatic login by the stored type runs
    return;
  }
  auto& refs = LoginScreenRefs::of(device_);
  if (visible(refs.loginCanvas) || visible(refs.idLoginDialog)) press();
}

void LoginAutomation::press() {
  DeviceScope scope(device_);
  auto& refs = LoginScreenRefs::of(device_);
  // Set before a button is tried, so one that cannot be pressed is logged once and not tried again
  // next frame.
  pressed_ = true;
  if (how_ == "guest") {
    if (!refs.guestLoginButton || !refs.guestLoginButton->press())
      spdlog::error("login automation: the guest button could not be pressed");
    return;
  }
  auto email = parseEmailLogin(how_);
  if (!email) return;
  if (!visible(refs.idLoginDialog))
    pressButton(device_, "LoginSplashCanvas/LoginCanvas/EmailLoginButton");
  // The fields must be filled before the dialog's own login button is pressed below.
  if (refs.loginEmail) refs.loginEmail->type(email->address);
  if (refs.loginPassword) refs.loginPassword->type(email->password);
  if (!pressButton(device_, "LoginSplashCanvas/IdLoginDialog/Panel/LoginButton"))
    spdlog::error("login automation: the e-mail login button could not be pressed");
}

bool LoginAutomation::finished() const {
  if (connectionLostShown(device_)) return true;
  auto* online = OnlineManager::Instance(device_);
  DeviceScope scope(device_);
  auto& gm = GameManager::Instance();
  if (device_.screens().current() == "MenuScene" && gm.myPlayerData.hasData()) return true;
  // A held seat: the login went straight back into its match.
  if (device_.screens().current() == "GameScene" && gm.rejoined && online && online->loggedIn())
    return true;
  // The flags alone would also fit a guest button that could not be pressed, which leaves no login
  // running; the visible refusal text tells the two apart.
  const auto& refused = LoginScreenRefs::of(device_).loginInvalidEmailorPassword;
  return pressed_ && online && !online->loginUnderWay() && !online->loggedIn() && refused &&
         refused->object().activeInHierarchy();
}

// Missing sources turn into neutral values: without profile data coins is 0, so a 0 does not prove
// an empty purse.
std::string loginReport(Device& device) {
  DeviceScope scope(device);
  auto& gm = GameManager::Instance();
  auto* online = OnlineManager::Instance(device);
  const MyPlayerData& data = gm.myPlayerData;
  nlohmann::json j = {
      {"screen", device.screens().current()},
      {"player_id", online ? online->backendPlayerId : std::string()},
      {"name", gm.nameMy},
      {"coins", data.hasData() ? data.GetCoins() : 0},
      {"avatar", data.hasKey(MyPlayerData::AvatarIndexKey) ? data.GetAvatarIndex() : std::string()},
      {"logged_type", device.prefs().getString(PrefsKeys::LoggedType)},
      {"connection_lost", connectionLostShown(device)},
      {"message", menuMessageShown(device)},
      {"match_finding", matchFindingReport(device)},
  };
  return j.dump();
}

}  // namespace zx::app
