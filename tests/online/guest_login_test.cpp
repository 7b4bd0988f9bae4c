// The guest login from the button to the menu, and how it ends when something fails.
#include <gtest/gtest.h>

#include "game/config/prefs_keys.h"
#include "game/offline/online_login_link.h"
#include "tests/online/online_fixture.h"

namespace zx::testing {
namespace {

class GuestLogin : public OnlineTest {};

// Room readiness comes in two reports, reachMaster() and then reachLobby(). The test pauses
// between them, because neither the profile alone nor the profile with the first report may leave
// LoginSplash.
TEST_F(GuestLogin, ANewGuestReachesTheMenuOnlyOnceTheProfileAndBothReadinessReportsAreIn) {
  open();
  ASSERT_TRUE(shown(refs().loginCanvas));
  EXPECT_EQ(refs().guestCoinsText->text, "5 000");
  EXPECT_EQ(refs().facebookCoinsText->text, "20 000");
  press(refs().guestLoginButton);
  settle();
  // The profile is in; the room service has reported nothing yet.
  EXPECT_TRUE(gm().myPlayerData.hasData());
  EXPECT_EQ(device.screens().current(), "LoginSplash");
  EXPECT_TRUE(shown(refs().splashCanvas));
  {
    DeviceScope scope(device);
    room->reachMaster();
  }
  EXPECT_TRUE(room->lobbyAsked);
  // Ten frames are twice what the step after reachLobby() needs to arrive at MenuScene, so still
  // being on LoginSplash here is not just a matter of looking too early.
  frames(10);
  EXPECT_EQ(device.screens().current(), "LoginSplash");
  {
    DeviceScope scope(device);
    room->reachLobby();
  }
  frames(5);
  ASSERT_EQ(device.screens().current(), "MenuScene");

  const std::string id = online()->backendPlayerId;
  // The checks below look the player up by this id, and one of them dereferences the result of
  // find(), so an empty id has to stop the test here.
  ASSERT_FALSE(id.empty());
  EXPECT_EQ(backend->value(id, "Coins"), "5000");
  EXPECT_EQ(backend->value(id, "AvatarIndex"), "0");
  EXPECT_EQ(backend->value(id, "LoggedType"), "Guest");
  EXPECT_EQ(backend->store().find(id)->displayName, id);
  const std::string name = backend->value(id, "PlayerName").value_or("");
  // Thirteen characters are the five of "Guest" plus eight more. The search from index 5 accepts
  // the digits 0 to 8 only, so a name with a 9 in it fails.
  ASSERT_EQ(name.size(), 13u) << name;
  EXPECT_EQ(name.substr(0, 5), "Guest");
  EXPECT_EQ(name.find_first_not_of("012345678", 5), std::string::npos) << name;
  EXPECT_EQ(pref(PrefsKeys::LoggedType), "Guest");
  EXPECT_EQ(pref(PrefsKeys::unique_identifier).size(), 36u);

  // Both realtime connections carry the custom authentication values.
  for (auto [version, auth] :
       {std::pair{room->appVersion, room->auth}, {chat->appVersion, chat->auth}}) {
    EXPECT_EQ(version, "1.4");
    EXPECT_EQ(auth.userId, id);
    EXPECT_EQ(auth.parameters.at("username"), id);
    EXPECT_EQ(auth.parameters.at("Token"), online()->authToken);
  }
  // The Token comparisons above would also hold if both sides were empty; this rules that out.
  EXPECT_FALSE(online()->authToken.empty());
}

// The three refusals are set on the backend before the login starts. The two room faults are
// staged after settle(), when the login is waiting for the room.
enum class Fault {
  LoginRefused,
  TokenRefused,
  RoomLostWhileWaiting,
  RoomNeverReady,
  ProfileRefused
};

TEST_F(GuestLogin, EveryFailureOnTheWayEndsInTheDialogAndOneFailedCompletion) {
  for (Fault fault : {Fault::LoginRefused, Fault::TokenRefused, Fault::RoomLostWhileWaiting,
                      Fault::RoomNeverReady, Fault::ProfileRefused}) {
    // The trace shows the enumerator's number, so a failure marked 3 belongs to RoomNeverReady.
    SCOPED_TRACE(static_cast<int>(fault));
    // Each round gets its own backend and room, so an operation made to fail in one round cannot
    // fail in the next.
    backend = std::make_shared<FakeBackend>();
    room = std::make_shared<ScriptedRoom>();
    device.provide<Backend>(backend);
    device.provide<RoomClient>(room);
    if (fault == Fault::LoginRefused) backend->failOperation("loginWithCustomId");
    if (fault == Fault::TokenRefused) backend->failOperation("getRealtimeToken");
    if (fault == Fault::ProfileRefused) backend->failOperation("getUserData", "InvalidResponse");
    // A fresh manager for the new clients.
    if (auto* o = online()) o->object().destroy();
    // The dialog left open by the previous round goes with its controller. If it stayed,
    // connectionLostShown() could be true before this round's fault has had any effect.
    if (auto* c = online::ConnectionLostController::Instance(device)) c->object().destroy();
    frames(1);
    open();
    std::vector<bool> results;
    {
      DeviceScope scope(device);
      online()->Login([&](bool ok) { results.push_back(ok); });
    }
    settle();
    if (fault == Fault::RoomLostWhileWaiting) {
      DeviceScope scope(device);
      // The connection drops after the first readiness report and before the lobby, so the login
      // is still waiting when it is lost.
      room->reachMaster();
      room->lose();
    }
    // This is virtual time, so no real wait happens. The login has to give up on the room by
    // itself within these 21 seconds.
    if (fault == Fault::RoomNeverReady) runtime.advance(21);
    frames(3);
    // Comparing the whole vector checks the number of calls as well as the value: a second
    // completion, or a true one, fails here.
    EXPECT_EQ(results, std::vector<bool>{false});
    EXPECT_TRUE(connectionLostShown());
    EXPECT_NE(device.screens().current(), "MenuScene");
    EXPECT_FALSE(online()->loginUnderWay());
    // Nothing that arrives later reaches the menu.
    readyRoom();
    frames(5);
    EXPECT_NE(device.screens().current(), "MenuScene");
  }
}

TEST_F(GuestLogin, TheOfflineMenusOnlineButtonLogsInAsAGuest) {
  open("Offline_Menu");
  press("OfflineMenuCanvas/OnlineButton");
  settle();
  readyRoom();
  frames(5);
  EXPECT_EQ(device.screens().current(), "MenuScene");
  // Reaching the menu alone would not reveal a repeated attempt; the count shows that one press
  // made one login.
  EXPECT_EQ(backend->count("loginWithCustomId"), 1);
}

TEST_F(GuestLogin, ALaterLoginEndsAnEarlierOnesCompletionOnceAndItsAnswersAreDropped) {
  open();
  std::vector<bool> guest;
  {
    // Both logins start before a frame is stepped, so the guest login has not finished when the
    // second one replaces it. Its completion must then be called with false, once.
    DeviceScope scope(device);
    online()->Login([&](bool ok) { guest.push_back(ok); });
    online()->LoginWithEmailAccount();  // the e-mail form pressed while the guest login runs
  }
  settle();
  readyRoom();
  frames(5);
  EXPECT_EQ(guest, std::vector<bool>{false});
  EXPECT_EQ(backend->count("getRealtimeToken"), 0);  // the guest answer was dropped
  EXPECT_NE(device.screens().current(), "MenuScene");
}

TEST_F(GuestLogin, ALostRoomConnectionOnTheMenuLogsInAgainFromTheLoginScreen) {
  open();
  press(refs().guestLoginButton);
  settle();
  readyRoom();
  frames(5);
  ASSERT_EQ(device.screens().current(), "MenuScene");
  const std::string id = online()->backendPlayerId;
  {
    DeviceScope scope(device);
    // Nothing is pressed after this point: the return to LoginSplash and the second login follow
    // from the lost connection itself.
    room->lose();
  }
  frames(3);
  EXPECT_EQ(device.screens().current(), "LoginSplash");
  settle();
  readyRoom();
  frames(5);
  EXPECT_EQ(device.screens().current(), "MenuScene");
  EXPECT_EQ(backend->count("loginWithCustomId"), 2);
  // A second login could also have created a new guest. The unchanged id shows that it came back
  // to the same account.
  EXPECT_EQ(online()->backendPlayerId, id);
}

TEST_F(GuestLogin, RetryLogsInAgainAndTheDialogComesBackOnlyWhenThatFailsThenOffersOffline) {
  backend->failOperation("loginWithCustomId");
  open();
  press(refs().guestLoginButton);
  settle();
  ASSERT_TRUE(connectionLostShown());
  // The count is taken here so that the check after Retry measures only what the press added.
  const int tries = backend->count("loginWithCustomId");
  press("ConnectionLost/ConnectionLostDialog/Panel/ConnectionLostRetry");
  EXPECT_FALSE(connectionLostShown());
  settle();
  EXPECT_EQ(backend->count("loginWithCustomId"), tries + 1) << "the retry is a new login";
  EXPECT_TRUE(connectionLostShown()) << "it failed again";
  // Once the backend answers, a retry reaches the menu without the dialog.
  backend->clearFailures();
  press("ConnectionLost/ConnectionLostDialog/Panel/ConnectionLostRetry");
  settle();
  readyRoom();
  settle();
  EXPECT_EQ(device.screens().current(), "MenuScene");
  EXPECT_FALSE(connectionLostShown());
}

TEST_F(GuestLogin, TheConnectionLostDialogOffersTheOfflineMenu) {
  backend->failOperation("loginWithCustomId");
  open();
  press(refs().guestLoginButton);
  settle();
  ASSERT_TRUE(connectionLostShown());
  press("ConnectionLost/ConnectionLostDialog/Panel/ConnectionLostOffline");
  frames(2);
  EXPECT_EQ(device.screens().current(), "Offline_Menu");
  EXPECT_FALSE(connectionLostShown());
}

TEST_F(GuestLogin, WithNoLoginToRepeatTheDialogComesBackFiveSecondsAfterRetry) {
  open();
  {
    DeviceScope scope(device);
    // The dialog is opened directly, with no login before it, so Retry has nothing to repeat and
    // only the timed return of the dialog is left.
    online::ConnectionLostController::Instance(device)->showDialog();
  }
  press("ConnectionLost/ConnectionLostDialog/Panel/ConnectionLostRetry");
  EXPECT_FALSE(connectionLostShown());
  // The two waits enclose the five seconds: the dialog is still hidden at 4.8 and back by 5.1.
  runtime.advance(4.8);
  EXPECT_FALSE(connectionLostShown());
  runtime.advance(0.3);
  EXPECT_TRUE(connectionLostShown());
}

}  // namespace
}  // namespace zx::testing
