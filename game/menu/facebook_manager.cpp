/*
 * Drives social login from the start-up or a button press to the hand-over to the online manager.
 * Every social path meets in requestNameAndPicture, which waits for two answers and then calls
 * handOver; there the session's LinkFbAccount flag decides between a login and an account link, so
 * it must be set before the path starts. Guest and e-mail logins skip the network and go straight
 * to the online manager. Callbacks hold a Ref to this object and check it, since an answer may
 * come after the object is gone. The dialog methods only switch and clear the login screen's
 * objects.
 */
#include "game/menu/facebook_manager.h"

#include <spdlog/spdlog.h>

#include <nlohmann/json.hpp>

#include "game/config/prefs_keys.h"
#include "game/online/login_screen_refs.h"
#include "game/online/match_finding.h"
#include "game/online/online_manager.h"
#include "game/session/game_manager.h"
#include "game/session/round_picture.h"

namespace zx::menu {

namespace {

using online::LoginScreenRefs;
using online::OnlineManager;

// A text at `path` in a JSON document, or "" when the document or the path is not there.
std::string jsonText(const std::string& raw, std::initializer_list<const char*> path) {
  // Parsing is told not to throw: bad input gives a discarded value, which is not an object, so
  // the loop returns "" at the first key.
  auto j = nlohmann::json::parse(raw, nullptr, false);
  const nlohmann::json* at = &j;
  for (const char* key : path) {
    if (!at->is_object() || !at->contains(key)) return {};
    // Goes one level down per key: for {"picture", "data", "url"} it passes through two objects
    // and ends on the address.
    at = &(*at)[key];
  }
  // A number or null at the end of the path also gives "", so callers have one case to test.
  return at->is_string() ? at->get<std::string>() : std::string();
}

}  // namespace

const std::vector<std::string>& FacebookManager::readPermissions() {
  static const std::vector<std::string> permissions = {"public_profile", "email"};
  return permissions;
}

FacebookManager* FacebookManager::Instance(Device& device) {
  // GameManager::Instance() takes no device, so the scope makes the asked one current for the
  // lookup.
  DeviceScope scope(device);
  return controllerOf<FacebookManager>(GameManager::Instance().facebookManager);
}

SocialClient* FacebookManager::social() { return device().service<SocialClient>(); }

// Registers the object early, so that Instance can find it before onStart has run.
void FacebookManager::onCreate() { GameManager::Instance().facebookManager = &object(); }

// The start-up runs once the screen is built, so the login screen's objects are there.
void FacebookManager::onStart() {
  auto& gm = GameManager::Instance();
  gm.facebookManager = &object();
  // These hooks are set before the once-per-run check below, because they are bound to this object
  // and a later one has to set its own.
  if (auto* online = OnlineManager::Instance(device())) {
    Ref<FacebookManager> self = this;
    online->askBeforeForcingLink = [self](std::function<void(bool)> answer) {
      // With the dialog's owner gone nobody could answer, so the asker gets a no instead of
      // waiting for ever.
      if (!self) return answer(false);
      // Kept until answerTakeOver passes the player's choice on.
      self->takeOverAnswer_ = std::move(answer);
      online::show(self->takeOverDialog, true);
      if (!self->object().parent()) self->object().setAsLastSibling();
    };
    online->showInvitableFriends = [self] {
      if (self) self->getFacebookInvitableFriends();
    };
  }
  // The flag lives in the session, not in this object, so a second manager in the same run does
  // not start the client again or restore a login.
  if (gm.logged) return;
  gm.logged = true;
  // Reached the menu by another way (the offline menu's online button): nothing to restore.
  auto* online = OnlineManager::Instance(device());
  // Decided before the client starts, because initSession may run only later, from InitCallback.
  restoreAtStart_ = !(online && (online->loggedIn() || online->loginUnderWay()));
  SocialClient* client = social();
  if (!client) {
    spdlog::info("{}: no social network client; guest and e-mail logins only", device().name());
    return initSession();
  }
  // A client that is already up needs no callback, so the session is restored right away.
  if (client->isInitialised()) {
    client->activateApp();
    return initSession();
  }
  Ref<FacebookManager> self = this;
  client->initialise(
      [self] {
        if (self) self->InitCallback();
      },
      [self](bool shown) {
        if (self) self->OnGameHidden(shown);
      });
}

void FacebookManager::InitCallback() {
  SocialClient* client = social();
  if (!client || !client->isInitialised()) {
    spdlog::warn("Failed to Initialize the Facebook SDK");
    // Without the network the stored guest or e-mail login still works.
    if (device().prefs().getString(PrefsKeys::LoggedType) != LoggedTypes::Facebook) initSession();
    return;
  }
  client->activateApp();
  initSession();
}

void FacebookManager::OnGameHidden(bool isGameShown) {
  // A time scale of 0 halts scaled game time while the game is hidden; 1 sets it going again.
  device().time().setTimeScale(isGameShown ? 1.f : 0.f);
}

void FacebookManager::initSession() {
  if (!restoreAtStart_) return;
  // Cleared before any login starts, so a second call does nothing.
  restoreAtStart_ = false;
  const std::string type = device().prefs().getString(PrefsKeys::LoggedType);
  auto* online = OnlineManager::Instance(device());
  if (type == LoggedTypes::Guest) {
    if (online) online->Login();
  } else if (type == LoggedTypes::EmailAccount) {
    if (online) online->LoginWithEmailAccount();
  } else if (type == LoggedTypes::Facebook) {
    SocialClient* client = social();
    auto token = client ? client->currentToken() : std::nullopt;
    if (!token) {
      // Nothing to log in with: the login screen instead of a splash that never ends.
      spdlog::info("{}: no social session to restore", device().name());
      auto& refs = LoginScreenRefs::of(device());
      online::show(refs.splashCanvas, false);
      online::show(refs.loginCanvas, true);
      return;
    }
    GameManager::Instance().facebookIDMy = token->userId;
    // A restore is a login, not a link; a true value left here would send handOver down the link
    // path.
    GameManager::Instance().LinkFbAccount = false;
    // From here on GuestLogin does nothing, so a guest login cannot cut across the restored one.
    LoggedIn = true;
    requestNameAndPicture();
  }
}

// --- Buttons -------------------------------------------------------------------------------

void FacebookManager::FBLoginWithoutLink() {
  GameManager::Instance().LinkFbAccount = false;
  FBLogin();
}

// Sets the flag that handOver reads at the end. With it set the loading screen is not shown, as
// the player is linking from within the game rather than logging in.
void FacebookManager::FBLinkAccount() {
  GameManager::Instance().LinkFbAccount = true;
  FBLogin();
}

// A session that is already there (restored or from an earlier login in this run) is used as it
// is: no second login to the network, and never a match search.
void FacebookManager::FBLogin() {
  SocialClient* client = social();
  if (!client) {
    spdlog::warn("{}: social login pressed without a social network client", device().name());
    return;
  }
  // The name dialog and the network login are both skipped here; the token's user id is all that
  // is needed to go on.
  if (auto token = client->currentToken()) {
    GameManager::Instance().facebookIDMy = token->userId;
    if (!GameManager::Instance().LinkFbAccount) showLoadingCanvas();
    return requestNameAndPicture();
  }
  // Such a client needs a name first: the flow stops here and goes on in submitLoginName, or ends
  // in cancelLoginName.
  if (client->asksForName()) {
    online::show(nameDialog, true);
    if (!object().parent()) object().setAsLastSibling();
    return;
  }
  logInToNetwork();
}

void FacebookManager::submitLoginName() {
  const std::string name = nameInput ? nameInput->text : std::string();
  // Set on each press, so the hint from an earlier empty try goes away once a name is there.
  if (nameMissingText) nameMissingText->object().setActive(name.empty());
  if (name.empty()) return;
  online::show(nameDialog, false);
  // The name must reach the client before logInToNetwork starts the login that uses it.
  if (SocialClient* client = social()) client->setLoginName(name);
  logInToNetwork();
}

void FacebookManager::cancelLoginName() {
  online::show(nameDialog, false);
  if (nameMissingText) nameMissingText->object().setActive(false);
}

void FacebookManager::logInToNetwork() {
  SocialClient* client = social();
  if (!client) return;
  // Blocks a second login while this one runs. AuthCallback frees the buttons on failure, handOver
  // on success.
  setLoginButtonsUsable(false);
  Ref<FacebookManager> self = this;
  client->logIn(readPermissions(), [self](const SocialLoginResult& r) {
    if (self) self->AuthCallback(r);
  });
}

void FacebookManager::AuthCallback(const SocialLoginResult& result) {
  SocialClient* client = social();
  auto token = client ? client->currentToken() : std::nullopt;
  // Success needs both the result and a token: a login reported as done without a token has no
  // user id to go on with.
  if (!result.loggedIn || !token) {
    setLoginButtonsUsable(true);
    spdlog::info("{}: social login cancelled or failed: {}", device().name(), result.error);
    return;
  }
  auto& gm = GameManager::Instance();
  gm.facebookIDMy = token->userId;
  // "LoggedType" is written by the online manager once the backend took the login or link.
  if (!gm.LinkFbAccount) showLoadingCanvas();
  requestNameAndPicture();
}

// Sends both queries at once and hands over after the second answer, whichever that is. If the
// name comes first, picture is still false and nothing happens; the picture answer then finds name
// true and calls handOver. A failed query counts as an answer too, so an error cannot hold up the
// login.
void FacebookManager::requestNameAndPicture() {
  SocialClient* client = social();
  if (!client) return;
  struct Answers {
    bool name = false, picture = false;
  };
  // Shared by both callbacks and freed with the last of them; each call gets its own pair, so
  // answers from two requests do not mix.
  auto answers = std::make_shared<Answers>();
  Ref<FacebookManager> self = this;
  client->graphQuery(NameQuery, [self, answers](const GraphResult& r) {
    if (!self) return;
    if (!r.error.empty())
      spdlog::warn("social name query failed: {}", r.error);
    else if (auto name = jsonText(r.rawText, {"name"}); !name.empty())
      GameManager::Instance().nameMy = name;
    answers->name = true;
    if (answers->picture) self->handOver();
  });
  client->graphQuery(PictureQuery, [self, answers](const GraphResult& r) {
    if (!self) return;
    auto& gm = GameManager::Instance();
    if (!r.error.empty()) {
      // No picture is no reason to stay on the splash: go on without one.
      spdlog::warn("social picture query failed: {}", r.error);
    } else {
      // Stored before the hand-over below, so the address is ready for the online manager even
      // though the picture itself may still be loading.
      gm.avatarMyUrl = jsonText(r.rawText, {"picture", "data", "url"});
      if (!gm.avatarMyUrl.empty()) {
        Device* device = &self->device();
        // The download is not waited for. Its callback holds the device and not this object, so
        // the picture still reaches the session when this manager is gone.
        device->system().downloadPicture(gm.avatarMyUrl, [device](PictureRef picture) {
          if (!picture) return;
          DeviceScope scope(*device);
          auto& gm = GameManager::Instance();
          gm.facebookAvatar = roundPicture(std::move(picture));
          gm.avatarMy = gm.facebookAvatar;
        });
      }
    }
    answers->picture = true;
    if (answers->name) self->handOver();
  });
}

// The one way out of the social flow; the session's user id, name and picture address have been
// dealt with by now.
void FacebookManager::handOver() {
  auto* online = OnlineManager::Instance(device());
  if (!online) return;
  setLoginButtonsUsable(true);
  if (GameManager::Instance().LinkFbAccount)
    online->LinkFacebookAccount();
  else
    online->LoginWithFacebook();
}

void FacebookManager::answerTakeOver(bool takeOver) {
  online::show(takeOverDialog, false);
  // Moved out and cleared before the call, so a second tap finds nothing to answer, and a new
  // question asked from inside the answer is not wiped.
  auto answer = std::move(takeOverAnswer_);
  takeOverAnswer_ = nullptr;
  if (answer) answer(takeOver);
}

void FacebookManager::GuestLogin() {
  // LoggedIn is set only by a restored social session, which is already on its way to the backend.
  if (LoggedIn) return;
  if (auto* online = OnlineManager::Instance(device())) online->Login();
}

// Each button is tested on its own, as a screen need not have them.
void FacebookManager::setLoginButtonsUsable(bool usable) {
  auto& refs = LoginScreenRefs::of(device());
  if (refs.facebookLoginButton) refs.facebookLoginButton->interactable = usable;
  if (refs.guestLoginButton) refs.guestLoginButton->interactable = usable;
}

// --- Dialogs -------------------------------------------------------------------------------

void FacebookManager::IDLoginButtonPressed() {
  auto& refs = LoginScreenRefs::of(device());
  online::show(refs.loginCanvas, false);
  online::show(refs.idLoginDialog, true);
}

void FacebookManager::showRegisterDialog() {
  auto& refs = LoginScreenRefs::of(device());
  online::show(refs.idLoginDialog, false);
  online::show(refs.idRegisterDialog, true);
}

void FacebookManager::showForgetPasswordDialog() {
  auto& refs = LoginScreenRefs::of(device());
  online::show(refs.forgetPasswordDialog, true);
  online::show(refs.idLoginDialog, false);
}

// Clears the typed e-mail and password along with the error, so the dialog opens empty next time.
void FacebookManager::CloseLoginDialog() {
  auto& refs = LoginScreenRefs::of(device());
  online::hideText(refs.loginInvalidEmailorPassword);
  online::clear(refs.loginEmail);
  online::clear(refs.loginPassword);
  online::show(refs.loginCanvas, true);
  online::show(refs.idLoginDialog, false);
}

void FacebookManager::CloseRegisterDialog() {
  auto& refs = LoginScreenRefs::of(device());
  online::clear(refs.regiterEmail);
  online::clear(refs.registerPassword);
  online::clear(refs.registerNickname);
  online::hideText(refs.registerInvalidInput);
  online::show(refs.loginCanvas, true);
  online::show(refs.idRegisterDialog, false);
}

void FacebookManager::CloseForgetPasswordDialog() {
  auto& refs = LoginScreenRefs::of(device());
  online::clear(refs.resetPasswordEmail);
  online::hideText(refs.resetPasswordInformationText);
  online::show(refs.forgetPasswordDialog, false);
  // The reset code belongs to the same task, so its dialog and fields go too, whether or not it
  // was open.
  CloseResetCodeDialog();
  online::show(refs.loginCanvas, true);
}

void FacebookManager::CloseResetCodeDialog() {
  auto& refs = LoginScreenRefs::of(device());
  online::clear(refs.resetCode);
  online::clear(refs.resetNewPassword);
  online::hideText(refs.resetCodeInformationText);
  online::show(refs.resetCodeDialog, false);
}

// Swaps the login screen for the splash while the answers are awaited.
void FacebookManager::showLoadingCanvas() {
  auto& refs = LoginScreenRefs::of(device());
  online::show(refs.loginCanvas, false);
  online::show(refs.splashCanvas, true);
}

void FacebookManager::startRandomGame() {
  auto* online = online::OnlineManager::Instance(device());
  // Checked before the screen is opened, or the player would see a search that never started.
  if (!online) return spdlog::warn("{}: no online manager for the search", device().name());
  online::SetMyData& screen = online::ensureMatchFinding(device());
  screen.MatchPlayer();
  screen.setBackButton(true);
  online->JoinRoomAndStartGame();
}

void FacebookManager::getFacebookInvitableFriends() {
  SocialClient* client = social();
  if (!client) return;
  Ref<FacebookManager> self = this;
  client->graphQuery(InvitableFriendsQuery, [self](const GraphResult& r) {
    if (!self) return;
    if (!r.error.empty()) return spdlog::warn("invitable friends query failed: {}", r.error);
    // As in jsonText, bad input gives a discarded value, and the test below turns it away.
    auto j = nlohmann::json::parse(r.rawText, nullptr, false);
    if (!j.is_object() || !j.contains("data") || !j["data"].is_array())
      return spdlog::warn("invitable friends: the answer has no list");
    int count = 0;
    for (const auto& f : j["data"]) {
      // An entry that is not an object is skipped and not counted; the rest of the list still goes
      // through.
      if (!f.is_object()) continue;
      // Turned back into text so jsonText can read it; a missing field then arrives as "" and the
      // friend is still passed on.
      const std::string raw = f.dump();
      const std::string name = jsonText(raw, {"name"}), id = jsonText(raw, {"id"});
      const std::string url = jsonText(raw, {"picture", "data", "url"});
      if (self->AddFacebookFriend) self->AddFacebookFriend(name, id, url);
      ++count;
    }
    spdlog::info("invitable friends: {}", count);
  });
}

void FacebookManager::destroy() { object().destroy(); }

}  // namespace zx::menu
