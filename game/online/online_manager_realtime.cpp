// The part of the online manager that every login ends with: the realtime token, the room and
// chat connections, the profile and the wait for the room service; then the friends list, the
// user switch and the manager's life.
#include <spdlog/spdlog.h>

#include <charconv>
#include <memory>
#include <utility>

#include "game/config/prefs_keys.h"
#include "game/config/static_strings.h"
#include "game/offline/online_login_link.h"
#include "game/online/connection_lost_controller.h"
#include "game/online/match_lost_text.h"
#include "game/online/online_manager.h"
#include "game/online/online_manager_internal.h"
#include "game/session/device_backend.h"
#include "game/session/game_manager.h"
#include "game/session/profile_requests.h"

namespace zx::online {

namespace {

constexpr float kReconnectPauseSeconds = 1.0f;  // between attempts to reach the server again
constexpr float kBalanceWaitSeconds = 5.0f;     // for the balance after a lost match

// Accepts only a text that is a decimal integer from its first character to its last. "1500" gives
// 1500, while "1500 ", "12x", an empty text and a number too large for 64 bits give no value, so a
// damaged balance counts as unknown rather than as 0 or a cut-off number.
std::optional<int64_t> parseBalanceText(const std::string& text) {
  int64_t value = 0;
  const char* end = text.data() + text.size();
  auto [at, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc() || at != end) return std::nullopt;
  return value;
}

// Strips spaces only; tabs and line breaks stay. For "  ab " the first kept index is 2 and the
// last is 3, so 3 - 2 + 1 = 2 characters are copied. A text of nothing but spaces returns early,
// because the length could not be computed from npos.
std::string trimmed(std::string s) {
  const auto first = s.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// The room and chat connections both sign in with this, so the two services see the same player id
// and token.
AuthValues customAuth(const std::string& playerId, const std::string& token) {
  return AuthValues{playerId, {{"username", playerId}, {"Token", token}}};
}

}  // namespace

OnlineManager* OnlineManager::Instance(Device& device) {
  DeviceScope scope(device);
  return controllerOf<OnlineManager>(GameManager::Instance().onlineManager);
}

Backend* OnlineManager::backend() { return deviceBackend("login"); }
RoomClient* OnlineManager::rooms() { return device().service<RoomClient>(); }
ChatClient* OnlineManager::chat() { return device().service<ChatClient>(); }

// --- Life ----------------------------------------------------------------------------------

void OnlineManager::onCreate() {
  loginTimeout = StaticStrings::settings().LoginTimeoutSeconds;
  if (auto* b = device().service<Backend>()) b->setTitle(StaticStrings::BackendTitleID());
  // Both clients keep a reference to this object from here on, which is why onDestroy must take
  // the listeners off again.
  if (auto* r = rooms()) r->addListener(*this);
  if (auto* c = chat()) c->addListener(*this);
  GameManager::Instance().onlineManager = &object();
  Ref<OnlineManager> self = this;
  // The link can be called when the manager is already gone; done is then answered with false, so
  // the caller is not left waiting.
  device().slot<offline::OnlineLoginLink>().login = [self](offline::OnlineLoginLink::Done done) {
    if (self)
      self->Login(std::move(done));
    else if (done)
      done(false);
  };
}

void OnlineManager::onStart() {
  if (auto* r = rooms()) r->setBackgroundTimeout(StaticStrings::roomDisconnectTimeoutLong);
  GameManager::Instance().onlineManager = &object();
}

void OnlineManager::onDestroy() {
  device().slot<offline::OnlineLoginLink>().login = nullptr;
  // The listener goes first, so that the disconnect below cannot call back into an object that is
  // being destroyed.
  if (auto* r = rooms()) {
    r->removeListener(*this);
    if (loggedIn_ || attempt_.active) r->disconnect();
  }
  if (auto* c = chat()) {
    c->removeListener(*this);
    if (chatWanted_) c->disconnect();
  }
  // The timeout's callback holds a bare this and must not fire once the manager is gone.
  attempt_.timeout.cancel();
  resetMatchmaking();
}

// --- Attempts ------------------------------------------------------------------------------

int OnlineManager::beginAttempt(LoginDone done) {
  // A login that is still under way is over: its answers no longer count.
  if (attempt_.active) finishAttempt(attempt_.id, false, false);
  // Each attempt gets a fresh id, and the callbacks of a login carry it along. An answer that
  // belongs to attempt 3 is dropped once attempt 4 has begun.
  attempt_ = Attempt{nextAttempt_++, true, std::move(done), {}};
  const int id = attempt_.id;
  // One time limit covers the whole login, from the first request until pollReady finds everything
  // in place; the steps between have no limit of their own here.
  attempt_.timeout = after(loginTimeout, [this, id] {
    if (!current(id)) return;
    spdlog::warn("{}: login not finished after {} s", device().name(), loginTimeout);
    finishAttempt(id, false, true);
  });
  return id;
}

void OnlineManager::finishAttempt(int id, bool success, bool showDialog) {
  // A stale id ends here, so a late answer or timer of an earlier attempt cannot close the one now
  // running.
  if (!current(id)) return;
  // Cleared before the disconnect further down: onDisconnected looks at this flag and would
  // otherwise take the login as still under way.
  attempt_.active = false;
  attempt_.timeout.cancel();
  if (auto* window = GameManager::Instance().reconnectingWindow.get()) window->setActive(false);
  // Kept after a failure, so that retryLogin can repeat the same login.
  if (success) lastLogin_ = nullptr;
  // Moved out and called as the very last step, because done may start another login, and that
  // replaces attempt_.
  LoginDone done = std::move(attempt_.done);
  attempt_.done = nullptr;
  if (!success) {
    loggedIn_ = false;
    if (auto* r = rooms(); r && r->isConnectedAndReady()) r->disconnect();
    if (showDialog) showConnectionLost();
  }
  if (done) done(success);
}

// Must run before startRealtime: the stored id becomes the user name for rooms and chat and the
// display name in the profile.
void OnlineManager::storeLogin(const LoginResult& result) {
  backendPlayerId = result.playerId;
  spdlog::info("{}: logged in as {}{}", device().name(), result.playerId,
               result.newlyCreated ? " (new account)" : "");
}

void OnlineManager::showConnectionLost() {
  if (auto* dialog = ConnectionLostController::Instance(device()))
    dialog->showDialog();
  else
    spdlog::warn("{}: connection lost, and no dialog to tell the player", device().name());
}

// --- Profile -------------------------------------------------------------------------------

void OnlineManager::writeProfile(int id, bool isNew, bool fb,
                                 std::function<Changes(const UserData*)> changesFor,
                                 std::function<void()> then) {
  // A new account is written straight away. For an existing one the stored data is read first, and
  // it decides whether the initial values are needed too. A failed read ends the login, but a
  // failed write does not.
  Backend* b = backend();
  if (!b) return finishAttempt(id, false, true);
  auto send = [this, id, fb, changesFor, then](bool initialise, const UserData* existing) {
    Changes changes;
    if (initialise)
      for (auto& [k, v] : MyPlayerData::InitialUserData(fb)) changes[k] = v;
    // Applied after the initial values, so on a shared key the caller's value wins. For a new
    // account existing is null, and changesFor has to cope with that.
    for (auto& [k, v] : changesFor(existing)) changes[k] = v;
    // The coins, pack lists and wheel time are the backend's: it refuses a merge of them.
    std::erase_if(changes, [](const auto& kv) { return MyPlayerData::BackendKeepsKey(kv.first); });
    // Fetched again, because this may run later, from the answer to getUserData, when the earlier
    // pointer need not hold any more.
    Backend* b = backend();
    if (!b) return finishAttempt(id, false, true);
    if (initialise) b->initialCoins({}, logBackendFailure("initial coins"));
    // Also the display name: the friends list finds profiles by it, so it is the player id.
    b->updateDisplayName(backendPlayerId, {}, logBackendFailure("display name"));
    // Passed on for success and failure alike, so the login continues even if the user data could
    // not be written. The guard ties it to this attempt.
    auto next = guarded(id, [then] { then(); });
    b->updateUserData(changes, UserDataPermission::Public, next,
                      [log = logBackendFailure("login's user data"), next](const BackendError& e) {
                        log(e);
                        next();
                      });
  };
  if (isNew) return send(true, nullptr);
  b->getUserData("",
                 guarded(id,
                         [send](const UserData& data) {
                           // A profile without this key was never fully set up, so it gets the
                           // initial values like a new account, even though the account itself
                           // already exists.
                           send(data.count(MyPlayerData::TitleFirstLoginKey) == 0, &data);
                         }),
                 guarded(id, [this, id](const BackendError&) { finishAttempt(id, false, true); }));
}

// --- Realtime ------------------------------------------------------------------------------

void OnlineManager::startRealtime(int id) {
  // The token comes first, since connectRealtime needs it for both connections; any failure on the
  // way ends the attempt with the dialog.
  Backend* b = backend();
  if (!b) return finishAttempt(id, false, true);
  b->getRealtimeToken(
      trimmed(StaticStrings::RealtimeAppID()),
      guarded(id, [this, id](const std::string& token) { connectRealtime(id, token); }),
      guarded(id, [this, id](const BackendError&) { finishAttempt(id, false, true); }));
}

void OnlineManager::connectRealtime(int id, const std::string& token) {
  RoomClient* r = rooms();
  if (!r) {
    spdlog::warn("{}: no room service client", device().name());
    return finishAttempt(id, false, true);
  }
  // Kept for connectToChat, which also runs again later, when the chat connection drops.
  authToken = token;
  // Reset before connecting, so that pollReady cannot be satisfied by flags left from an earlier
  // connection.
  isInMaster = isInLobby = profileLoaded_ = false;
  r->connect(trimmed(StaticStrings::RealtimeAppID()), AppVersion,
             customAuth(backendPlayerId, token));
  r->setMemberName(backendPlayerId);
  // Runs alongside the room connection. Neither waits for the other; pollReady brings the two
  // together.
  profile::getPlayerDataRequest(
      guarded(id, [this] { profileLoaded_ = true; }),
      guarded(id, [this, id](const BackendError&) { finishAttempt(id, false, true); }));
  connectToChat();
  pollReady(id);
}

// The menu opens only when the profile is in and the room service is in its lobby, in whatever
// order those come; a lost connection or the login's time limit ends the wait.
void OnlineManager::pollReady(int id) {
  if (!current(id)) return;
  // A held seat is asked for first: its match opens instead of the menu.
  if (profileLoaded_ && isInMaster && (isInLobby || rejoin_.tookOver) && !rejoin_.asked) {
    // While a seat has been asked for and not yet answered, the poll keeps waiting. After a
    // takeover the lobby is not required, only the profile and the master connection.
    loggedIn_ = true;
    // takeMatchOver has already loaded the match screen, so loading the menu here would replace
    // the match.
    if (rejoin_.tookOver) {
      rejoin_.tookOver = false;
      spdlog::info("{}: online as {}; back in the match", device().name(), backendPlayerId);
    } else {
      spdlog::info("{}: online as {}; opening the menu", device().name(), backendPlayerId);
      device().screens().load("MenuScene");
    }
    return finishAttempt(id, true, false);
  }
  // Asks again every 0.1 s without counting: the check at the top stops the chain once the attempt
  // is over.
  after(0.1f, [this, id] { pollReady(id); });
}

void OnlineManager::onConnectedToMaster() {
  // Being connected is not enough for the menu; joining the lobby leads to onJoinedLobby, which
  // sets the second flag.
  isInMaster = true;
  if (auto* r = rooms()) r->joinLobby();
}

void OnlineManager::onJoinedLobby() {
  isInLobby = true;
  // The server tells a held seat right after Connected, so before it answers anything this
  // connection asked: a reconnection that has heard nothing by now has no seat left. (A wait
  // by the clock would cut off a notice that is merely slow.)
  if (rejoin_.reconnecting) rejoinFailed("the server no longer holds the seat");
}

void OnlineManager::onDisconnected(DisconnectCause cause) {
  // This and the matchmaking reset happen for every cause, including a disconnect the game asked
  // for itself; only the reactions below depend on the cause.
  isInMaster = isInLobby = false;
  // Nothing was charged yet: the stake goes only when the match screen starts.
  if (mm_.active) {
    resetMatchmaking();
    roomOwner = false;
    GameManager::Instance().roomOwner = false;
    GameManager::Instance().resetAllData();
  }
  if (cause == DisconnectCause::ClientRequest) return;
  spdlog::warn("{}: room connection ended: {}", device().name(), toString(cause));
  // A login under way comes before the match cases: it fails as a whole, and its own dialog tells
  // the player.
  if (attempt_.active) return finishAttempt(attempt_.id, false, true);
  if (rejoin_.reconnecting) {
    // Not reached yet: try again shortly, until the seat's grace period would be over.
    const int generation = rejoin_.generation;
    // The deadline was fixed when the connection first broke and is checked in reconnectForMatch,
    // so repeated retries do not extend it. The generation makes a retry from an older round do
    // nothing.
    rejoin_.retry =
        after(kReconnectPauseSeconds, [this, generation] { reconnectForMatch(generation); });
    return;
  }
  // Also covers a connection that breaks after the seat was asked for but before the match was
  // restored; comeBackToMatch then starts a new round with a new deadline.
  if (rejoin_.asked || matchRunning()) return comeBackToMatch(cause);
  if (loggedIn_) roomConnectionLost();
}

void OnlineManager::roomConnectionLost() {
  loggedIn_ = false;
  auto* dialog = ConnectionLostController::Instance(device());
  // Outside the match screen, or without a dialog, there is no loss to explain, so the player goes
  // straight back to the login.
  if (device().screens().current() != "GameScene" || !dialog) return switchUser();
  // Taken now, before the wait for the balance, while the match screen and its stake can still be
  // read. The coins after the stake are -1 if there is no match screen.
  const MatchLoss loss{rejoin_.closedByServer, GameManager::Instance().payoutCoins,
                       matchCoinsAfterStake()};
  Ref<OnlineManager> self = this;
  askBalance([self, loss](std::optional<int64_t> coins) {
    if (!self) return;
    // Looked up again, since up to five seconds may have passed since the first check.
    auto* dialog = ConnectionLostController::Instance(self->device());
    if (!dialog) return self->switchUser();
    spdlog::info("{}: the match lost its connection; telling the player (balance {})",
                 self->device().name(), coins ? std::to_string(*coins) : "unknown");
    dialog->showMatchLost(matchLostText(loss, coins), [self] {
      if (self) self->switchUser();
    });
  });
}

// Calls then exactly once, with the balance or with no value when it cannot be learned in time;
// without a backend that happens immediately.
void OnlineManager::askBalance(std::function<void(std::optional<int64_t>)> then) {
  Backend* b = backend();
  if (!b) return then(std::nullopt);
  // The first of the answer, the failure and the wait's end decides.
  auto once = std::make_shared<std::function<void(std::optional<int64_t>)>>(std::move(then));
  auto decide = [once](std::optional<int64_t> coins) {
    // The exchange empties the shared function before calling it. If the wait ends at 5 s and the
    // answer arrives at 6 s, the second call finds nothing to run.
    if (auto f = std::exchange(*once, nullptr)) f(coins);
  };
  after(kBalanceWaitSeconds, [decide] { decide(std::nullopt); });
  b->getUserData(
      "",
      [decide, device = &device()](const UserData& data) {
        // takeBalance is given no device, so the scope has to name the one this answer belongs to.
        DeviceScope scope(*device);
        auto it = data.find(MyPlayerData::CoinsKey);
        const auto coins = it == data.end() ? std::nullopt : parseBalanceText(it->second.value);
        // Done before decide and regardless of it: an answer that comes too late for the dialog
        // still updates the profile's balance.
        if (coins) profile::takeBalance(*coins);
        decide(coins);
      },
      [decide](const BackendError& e) {
        spdlog::info("the balance after a lost match is not readable: {}", e.message);
        decide(std::nullopt);
      });
}

bool OnlineManager::retryLogin() {
  if (lastLogin_) {
    // A copy, because a successful login clears lastLogin_, which would destroy the function while
    // it is still running.
    auto again = lastLogin_;
    again();
    return true;
  }
  // With no failed login to repeat, the stored login type picks the way in. The result only says
  // that a login was started, not that it succeeded; false means the type matches none of these.
  const std::string type = device().prefs().getString(PrefsKeys::LoggedType);
  if (type == LoggedTypes::Guest) return Login(), true;
  if (type == LoggedTypes::EmailAccount) return LoginWithEmailAccount(), true;
  if (type == LoggedTypes::Facebook) return LoginWithFacebook(), true;
  return false;
}

// Chat is not a condition for the menu: without a client the login simply goes on.
void OnlineManager::connectToChat() {
  ChatClient* c = chat();
  if (!c) {
    spdlog::warn("{}: no chat service client", device().name());
    return;
  }
  // Set before connecting, so that a first connection that fails is also tried again by
  // onChatDisconnected.
  chatWanted_ = true;
  c->connect(trimmed(StaticStrings::ChatAppID()), AppVersion,
             customAuth(backendPlayerId, authToken));
}

void OnlineManager::onChatConnected() {
  // The online status and the friends to watch follow in onSubscribed, once the channel is
  // confirmed.
  if (auto* c = chat()) c->subscribe({InvitationsChannel});
}

void OnlineManager::onSubscribed(const std::vector<std::string>&, const std::vector<bool>&) {
  if (auto* c = chat()) c->setOnlineStatus(ChatStatus::Online);
  refreshWatchedFriends();
}

void OnlineManager::onChatDisconnected(DisconnectCause cause) {
  if (cause == DisconnectCause::ClientRequest || !chatWanted_) return;
  spdlog::info("{}: chat connection ended ({}); connecting again", device().name(),
               toString(cause));
  // A short pause keeps a server that refuses every connection from being asked every frame.
  after(1.0f, [this] {
    // Checked anew after the pause, as chat may have been given up or connected by another path in
    // the meantime.
    if (chatWanted_ && chat() && !chat()->isConnected()) connectToChat();
  });
}

// --- Friends, user switch, menu ------------------------------------------------------------

void OnlineManager::GetBackendFriends(FriendsReady ready) {
  if (device().prefs().getString(PrefsKeys::LoggedType) == LoggedTypes::Facebook &&
      showInvitableFriends) {
    Backend* b = backend();
    if (!b) return;
    Ref<OnlineManager> self = this;
    b->getFriendsList(
        [self](const std::vector<FriendInfo>& friends) {
          if (!self) return;
          // The friends are put under watch before the list of invitable ones is shown.
          self->watchFriends(friends);
          self->showInvitableFriends();
        },
        logBackendFailure("friends list"));
    return;
  }
  // The same list as with pictures; the third argument is dropped for callers that need only names
  // and ids.
  GetBackendFriendsWithPictures([ready](const std::vector<std::string>& names,
                                        const std::vector<std::string>& ids,
                                        const std::vector<std::string>&) {
    if (ready) ready(names, ids);
  });
}

// Ends the player's session on this device: it destroys this manager as well, so callers return
// right after it and touch no members.
void OnlineManager::switchUser() {
  spdlog::info("{}: switching user", device().name());
  auto& gm = GameManager::Instance();
  if (auto* fb = gm.facebookManager.get()) fb->destroy();
  if (auto* dialog = gm.connectionLost.get()) dialog->destroy();
  // The friend-request and invitation dialogs belong to the player who leaves.
  if (auto* invitations = gm.invitationDialog.get()) invitations->destroy();
  gm.avatarMy = nullptr;
  gm.logged = false;
  gm.resetAllData();
  loggedIn_ = false;
  object().destroy();
  device().screens().load("LoginSplash");
}

void OnlineManager::showMenu() {
  auto& gm = GameManager::Instance();
  if (auto* name = gm.myNameObject.get())
    if (auto* text = name->get<Text>()) text->text = gm.nameMy;
  // The picture is replaced only when the player has one; otherwise the image already on the
  // object stays.
  if (auto* avatar = gm.myAvatarObject.get())
    if (auto* image = avatar->get<Image>(); image && gm.avatarMy) image->picture = gm.avatarMy;
  show(LoginScreenRefs::of(device()).splashCanvas, false);
}

}  // namespace zx::online
