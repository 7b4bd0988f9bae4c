// Friends over the real server: a friend request from a match, presence both ways, private-room
// invitations over the chat service and the way back after the server went away.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "game/config/coin_text.h"
#include "game/config/prefs_keys.h"
#include "game/friends/enter_private_code_dialog_controller.h"
#include "game/online/control_avatars.h"
#include "game/online/online_manager.h"
#include "game/scenes/friends_layout.h"
#include "tests/integration/friends_phones.h"
#include "tests/integration/server_process.h"
#include "tests/integration/wire_client.h"

namespace zx::itest {
namespace {

namespace fs = std::filesystem;

// Each test gets its own server process. Phones made inside a test body are destroyed before the
// fixture's server, so clients go away while the process object still exists.
class FriendsFlow : public ::testing::Test {
 protected:
  // A fatal failure in SetUp makes gtest skip the test body, so the tests use server.port()
  // without checking that the server started.
  void SetUp() override { ASSERT_TRUE(server.start()) << server.log(); }
  // Client data sits below the server's own directory; Phones appends "/phone0", "/phone1" to it.
  // An existing directory is no error for create_directories, so repeated calls are fine.
  std::string dir() {
    const fs::path d = fs::path(server.dir()) / "phones";
    fs::create_directories(d);
    return d.string();
  }
  ServerProcess server;
};

TEST_F(FriendsFlow, AFriendRequestFromAMatchAcceptedShowsBothOnlineThenOfflineWhenOneQuits) {
  Phones phones(server.port(), dir(), 2);
  ASSERT_TRUE(phones.logInAll()) << server.log();
  // The ids are copied as strings because b is still needed at the end, when phone 1 no longer
  // exists to be asked.
  const std::string a = phones.id(0), b = phones.id(1);
  ASSERT_TRUE(phones.meetInMatch()) << server.log();

  // A taps B's avatar and asks from the small menu.
  {
    // Direct calls into a phone's game objects are wrapped in that phone's DeviceScope;
    // Phones::press opens one itself, which is why the presses below have none.
    DeviceScope scope(phones[0].device());
    phones.gui(0)->ButtonClick(b);
  }
  ASSERT_TRUE(phones.runUntil([&] { return phones.shown(0, "PlayerInfoWindow/AddFriend"); }));
  phones.press(0, "PlayerInfoWindow/AddFriend");
  ASSERT_TRUE(phones.runUntil([&] { return phones.shown(0, "AddedFriendWindow"); }));
  EXPECT_EQ(phones.textOf(0, "AddedFriendWindow/Text"), GameGUIController::kFriendRequestSentText);

  // B, still playing, is only told; the dialog waits for the end of B's match, here B's leave.
  ASSERT_TRUE(phones.runUntil([&] { return phones.gui(1)->heldFriendRequests() == 1; }))
      << server.log();
  // Read right after the wait, with no frame in between: the request is already counted as held
  // while the dialog is still hidden.
  EXPECT_FALSE(phones.shown(1, "FriendRequestDialog"));
  {
    DeviceScope scope(phones[1].device());
    phones.gui(1)->LeaveGame(false);
  }
  ASSERT_TRUE(phones.runUntil([&] {
    return phones[1].onMenu() && phones.shown(1, "FriendRequestDialog");
  })) << server.log();
  // Over the menu, not under it: drawn after every root of the menu screen.
  SceneObject* root = phones.find(1, "FriendRequestDialog");
  while (root->parent()) root = root->parent();
  const Scene& scene = phones[1].device().scene();
  // Turns true at the dialog's root and stays true, so the check applies to that root and those
  // after it. Menu first, dialog second passes; dialog first, menu second fails at the menu.
  bool seen = false;
  for (size_t i = 0; i < scene.rootCount(); ++i) {
    seen = seen || scene.root(i) == root;
    // The dialog's own root is tested too, with seen already true, so it passes only if it is one
    // of the roots kept across screens. Other kept roots may come later without failing.
    if (!scene.root(i)->keptAcrossScreens() && scene.root(i)->activeSelf()) {
      EXPECT_FALSE(seen) << scene.root(i)->name() << " covers the dialog";
    }
  }
  EXPECT_NE(phones.textOf(1, "FriendRequestDialog/Panel/Text").find(" wants to add you to Friends"),
            std::string::npos);
  phones.press(1, "FriendRequestAccept");
  ASSERT_TRUE(phones.runUntil([&] { return phones.shown(1, "FriendAddedWindow"); }));

  // Both are friends now and see each other online.
  EXPECT_TRUE(phones.runUntil([&] {
    // Status "2" is what a friend online looks like here and "0" one offline; statusSeen gives ""
    // while nothing has been reported, so an early frame cannot match by chance.
    return phones.statusSeen(0, b) == "2" && phones.statusSeen(1, a) == "2";
  })) << "A sees B: '"
      << phones.statusSeen(0, b) << "', B sees A: '" << phones.statusSeen(1, a) << "'";

  // B quits: A sees B offline.
  phones.phones[1].reset();
  // The emptied slot must leave the vector before the next runUntil, which dereferences every
  // element. Phone 0 keeps its index because the last one is removed.
  phones.phones.pop_back();
  EXPECT_TRUE(phones.runUntil([&] { return phones.statusSeen(0, b) == "0"; }));
}

TEST_F(FriendsFlow, TheServerGoneWhileInTheMenuShowsTheDialogAndRetryReachesTheMenuWhenItIsBack) {
  Phones phones(server.port(), dir(), 1);
  ASSERT_TRUE(phones.logInAll()) << server.log();
  const std::string id = phones.id(0);
  // SIGKILL cannot be caught, so the server gets no chance to say goodbye and the phone has to
  // notice the loss by itself.
  server.kill(SIGKILL);
  server.wait(std::chrono::seconds(5));
  ASSERT_TRUE(phones.runUntil([&] { return phones[0].connectionLost(); }, 30));
  EXPECT_EQ(phones[0].device().screens().current(), "LoginSplash");
  // A retry while the server is still away ends in the dialog again.
  phones.press(0, "ConnectionLostRetry");
  // The press must clear the lost state at once, before another frame runs. Otherwise the wait
  // below would be met by the first loss and prove nothing about the retry.
  EXPECT_FALSE(phones[0].connectionLost());
  ASSERT_TRUE(phones.runUntil([&] { return phones[0].connectionLost(); }, 30));

  // The phone keeps the port it was constructed with, so only a server on that same port can be
  // reached by the retry.
  ASSERT_TRUE(server.restartOnSamePort()) << server.log();
  phones.press(0, "ConnectionLostRetry");
  // Checked without stepping a frame: the window has to come up within the press itself, before
  // the login can finish and hide it.
  EXPECT_TRUE(phones.shown(0, "ReconnectingWindow"));
  ASSERT_TRUE(phones.runUntil([&] { return phones[0].onMenu(); }, 30)) << server.log();
  EXPECT_EQ(phones.id(0), id) << "the same guest, without a restart of the client";
  EXPECT_FALSE(phones[0].connectionLost());
  EXPECT_FALSE(phones.shown(0, "ReconnectingWindow"));
}

TEST_F(FriendsFlow, AMatchThatLosesTheServerSaysWhatBecameOfTheStakeBeforeTheLoginScreen) {
  Phones phones(server.port(), dir(), 2);
  ASSERT_TRUE(phones.logInAll()) << server.log();
  ASSERT_TRUE(phones.meetInMatch()) << server.log();
  // The predicate inside run is never true, so this steps both phones for the full second.
  phones.run(1);  // the stakes are charged
  // The match tries to get back in while the server would hold the seat; here not for long.
  if (auto* online = online::OnlineManager::Instance(phones[0].device())) online->rejoinTimeout = 2;
  server.kill(SIGKILL);
  server.wait(std::chrono::seconds(5));
  ASSERT_TRUE(phones.runUntil([&] { return phones.shown(0, "MatchConnectionLostDialog"); }, 30));
  // The dialog stands over the match screen; the change to LoginSplash is expected only after OK
  // is pressed.
  EXPECT_EQ(phones[0].device().screens().current(), "GameScene") << "not dropped silently";
  const std::string text = phones.textOf(0, "MatchConnectionLostDialog/Panel/Text");
  // The 500 is the payoutCoins that meetInMatch sets for both phones before searching.
  EXPECT_NE(text.find("stake of 500 coins"), std::string::npos) << text;
  phones.press(0, "MatchConnectionLostOk");
  ASSERT_TRUE(
      phones.runUntil([&] { return phones[0].device().screens().current() == "LoginSplash"; }));
  EXPECT_TRUE(phones.runUntil([&] { return phones[0].connectionLost(); }, 30));
}

// A player's coins as the server keeps them, read by an observer of its own.
std::int64_t serverCoins(const ServerProcess& server, const std::string& player) {
  HttpClient http(server.port());
  auto login = http.post("/v1/login/custom-id", {{"customId", "observer"}});
  auto r = http.post("/v1/user-data/get", {{"playerId", player}},
                     login.body.value("sessionTicket", std::string()));
  if (r.status != 200 || !r.body["data"].contains("Coins")) return -1;
  return std::stoll(r.body["data"]["Coins"]["value"].get<std::string>());
}

// A server stopped cleanly mid-match and back before the phones give up: the board stops on
// both, and each one's notice gives the balance the server then answers. The stop settles
// nothing (the order the connections close in is no place), so no prize is booked.
TEST_F(FriendsFlow, AServerStoppedMidMatchAndBackSaysOnEveryPhoneWhatItBooked) {
  Phones phones(server.port(), dir(), 2);
  ASSERT_TRUE(phones.logInAll()) << server.log();
  ASSERT_TRUE(phones.meetInMatch()) << server.log();
  phones.run(1);  // the stakes are charged
  std::vector<size_t> turnsAtStop;
  // Taken before the signal, as the reference for the later check that no further turn was played
  // on either board.
  for (size_t i = 0; i < 2; ++i) turnsAtStop.push_back(phones.gui(i)->turnHashes.size());
  server.kill(SIGTERM);
  // Waiting through runUntil keeps the phones stepping while the server shuts down, so they can
  // react to the closing connections.
  ASSERT_TRUE(phones.runUntil([&] { return !server.running(); }, 20)) << server.log();
  for (size_t i = 0; i < 2; ++i) {
    // gui() is null on any screen but GameScene, so this both proves the phone is still in the
    // match and guards the dereference below.
    ASSERT_TRUE(phones.gui(i)) << "still on the board";
    EXPECT_TRUE(phones.gui(i)->halted()) << i;
  }
  ASSERT_TRUE(server.restartOnSamePort()) << server.log();
  ASSERT_TRUE(phones.runUntil(
      [&] {
        return phones.shown(0, "MatchConnectionLostDialog") &&
               phones.shown(1, "MatchConnectionLostDialog");
      },
      60));
  int paid = 0;
  for (size_t i = 0; i < 2; ++i) {
    ASSERT_TRUE(phones.gui(i));
    EXPECT_EQ(phones.gui(i)->turnHashes.size(), turnsAtStop[i]) << "no turn behind the notice";
    const std::string text = phones.textOf(i, "MatchConnectionLostDialog/Panel/Text");
    const std::int64_t coins = serverCoins(server, phones.id(i));
    EXPECT_NE(text.find("server closed the connection"), std::string::npos) << text;
    EXPECT_NE(text.find("balance on the server is " + coinText(coins) + " coins"),
              std::string::npos)
        << text;
    // With the prize: 5000 - 500 + 1000 = 5500. Any other balance, such as 4500 after the stake
    // alone, counts as no prize, and the two checks below then demand exactly one of the two
    // sentences.
    const bool prize = coins == 5000 - 500 + 1000;
    paid += prize;
    EXPECT_EQ(text.find("a prize paid by the places the server saw") != std::string::npos, prize)
        << text;
    EXPECT_EQ(text.find("no prize was booked") != std::string::npos, !prize) << text;
  }
  // The loop accepts either outcome as long as text and balance agree; this is the check that
  // rules a prize out on both phones.
  EXPECT_EQ(paid, 0) << "the closing order of the connections pays nobody";
}

#ifdef ZX_CLIENT_BINARY
// The client program opens the friends window after its login and says what it shows.
TEST_F(FriendsFlow, TheHeadlessClientOpensTheFriendsWindowAndReportsIt) {
  // popen goes through the shell, so the variable prefix and the redirection work. The dummy
  // driver needs no sound device, and dropping stderr leaves only standard output to be counted as
  // lines.
  const std::string command =
      std::string("SDL_AUDIODRIVER=dummy ") + ZX_CLIENT_BINARY +
      " --headless --server ws://127.0.0.1:" + std::to_string(server.port()) + " --data " + dir() +
      " --login guest --window friends --after 20 2>/dev/null";
  FILE* out = ::popen(command.c_str(), "r");
  ASSERT_TRUE(out);
  std::vector<std::string> lines;
  // fgets splits a line longer than 1023 characters into pieces, which would break the count of
  // two below.
  char buffer[1024];
  while (std::fgets(buffer, sizeof buffer, out)) lines.push_back(buffer);
  EXPECT_EQ(::pclose(out), 0);
  ASSERT_EQ(lines.size(), 2u);
  // With exceptions turned off, bad JSON gives a discarded value instead of a throw; is_object
  // then fails and the line itself is printed.
  auto j = nlohmann::json::parse(lines[1], nullptr, false);
  ASSERT_TRUE(j.is_object()) << lines[1];
  EXPECT_EQ(j["window"], "friends");
  EXPECT_EQ(j["screen"], "MenuScene");
  EXPECT_TRUE(j["shown"].get<bool>());
  EXPECT_TRUE(j["entries"].empty());
}
#endif

// A and B are friends on the backend (each on the other's list) and see each other.
class Invitations : public FriendsFlow {
 protected:
  // The base SetUp comes first because the phones need the port of a running server; that is also
  // why phones is default-constructed and filled here.
  void SetUp() override {
    FriendsFlow::SetUp();
    phones.add(server.port(), dir(), 2);
    ASSERT_TRUE(phones.logInAll()) << server.log();
    befriend(0, 1);
    befriend(1, 0);
    ASSERT_TRUE(phones.runUntil([&] { return phones.statusSeen(1, phones.id(0)) == "2"; }));
  }
  // Success and error both end the wait, so a refused request shows up later, as a status that
  // never arrives. The callbacks write to the local done, hence the wait before returning. The
  // watch list is refreshed only after the answer.
  void befriend(size_t who, size_t whom) {
    DeviceScope scope(phones[who].device());
    bool done = false;
    phones[who].device().service<Backend>()->addFriend(
        phones.id(whom), [&] { done = true; }, [&](const BackendError&) { done = true; });
    ASSERT_TRUE(phones.runUntil([&] { return done; }));
    phones[who].online()->refreshWatchedFriends();
  }
  // A challenges B from the friends window.
  void challenge() {
    scenes::openFriendsWindow(phones[0].device());
    ASSERT_TRUE(phones.runUntil([&] { return phones.shown(0, "FriendEntry/ChallengeButton"); }));
    phones.press(0, "FriendEntry/ChallengeButton");
    // Callers read the room's name straight after this, so the challenger must already be inside.
    ASSERT_TRUE(phones.runUntil([&] { return phones.room(0).inRoom(); })) << server.log();
  }
  void setCoins(size_t i, int coins) {
    DeviceScope scope(phones[i].device());
    phones[i].gm().myPlayerData.UpdateUserData({{"Coins", std::to_string(coins)}});
  }
  bool invitationShown(size_t i) { return phones.shown(i, "PrivateInvitationDialog"); }
  // Declared in the derived class, so it is destroyed before the server in the base.
  Phones phones;
};

TEST_F(Invitations, AChallengedFriendWithEnoughCoinsLandsInTheChallengersRoomAndTheyPlay) {
  challenge();
  // The room's name is also the code that others join by.
  const std::string code = phones.room(0).roomName();
  ASSERT_TRUE(phones.runUntil([&] { return invitationShown(1); })) << server.log();
  EXPECT_NE(phones.textOf(1, "PrivateInvitationDialog/Panel/Text")
                .find(" invites you to a private room."),
            std::string::npos);
  EXPECT_EQ(phones[1].gm().payoutCoins, 15000000) << "nothing changes before the answer";
  EXPECT_EQ(friends::ChatServiceListener::Instance(phones[1].device())->senderID, phones.id(0));
  phones.press(1, "InvitationAccept");
  ASSERT_TRUE(phones.runUntil([&] { return phones.room(1).inRoom(); })) << server.log();
  EXPECT_EQ(phones.room(1).roomName(), code);
  EXPECT_TRUE(phones.runUntil([&] { return phones.room(0).memberCount() == 2; }));
  EXPECT_EQ(phones[1].gm().payoutCoins, phones[0].gm().payoutCoins) << "the room's stake";
  EXPECT_EQ(phones[1].gm().type, MyGameType::Private);

  // The challenger starts the table: both play it.
  {
    DeviceScope scope(phones[0].device());
    online::ControlAvatars::Instance(phones[0].device())->StartGamePrivate();
  }
  EXPECT_TRUE(phones.runUntil([&] {
    return phones.gui(0) && phones.gui(1) && phones.gui(0)->playerObjects.size() == 2 &&
           phones.gui(1)->playerObjects.size() == 2;
  })) << server.log();
}

TEST_F(Invitations, WithoutEnoughCoinsTheAcceptedInvitationShowsTheMessageDialog) {
  // Set before the challenge, so the balance is already too low when the invitation is accepted.
  setCoins(1, 100);
  challenge();
  ASSERT_TRUE(phones.runUntil([&] { return invitationShown(1); })) << server.log();
  phones.press(1, "InvitationAccept");
  // On the menu the menu's message dialog says it.
  ASSERT_TRUE(phones.runUntil([&] { return phones.shown(1, "MessageDialog"); }));
  EXPECT_EQ(phones.textOf(1, "MessageDialog/Panel/Text"),
            friends::ChatServiceListener::NotEnoughCoinsText);
  // Leaves time for a join that should not happen to show itself.
  phones.run(0.5);
  EXPECT_FALSE(phones.room(1).inRoom());
}

TEST_F(Invitations, WithPrivateRoomRequestsOffAnInvitationLeavesNoTrace) {
  // Despite the key's name, the value 1 turns the requests off.
  phones[1].device().prefs().setInt(PrefsKeys::EnablePrivateRoomRequestes, 1);
  const int stake = phones[1].gm().payoutCoins;
  challenge();
  // Nothing can be waited for when nothing should happen, so a fixed time passes before the
  // checks.
  phones.run(1.5);
  EXPECT_FALSE(invitationShown(1));
  EXPECT_FALSE(phones.room(1).inRoom());
  EXPECT_EQ(phones[1].gm().payoutCoins, stake);
  EXPECT_EQ(phones[1].gm().type, MyGameType::TwoPlayer);
}

TEST_F(Invitations, AForgedInvitationWithAHugeStakeOrABadCodeChangesNothing) {
  const int stake = phones[1].gm().payoutCoins;
  const std::string b = phones.id(1);
  // Fields are command, name, stake and code. The cases: the largest 32-bit stake, a twenty-digit
  // stake beyond 64 bits, a seven-digit code, a code that is a path, missing fields, and a
  // 600-character name.
  for (const std::string& forged :
       {std::string("INVITE_TO_PLAY_PRIVATE;Eve;2147483647;12345678"),
        std::string("INVITE_TO_PLAY_PRIVATE;Eve;99999999999999999999;12345678"),
        std::string("INVITE_TO_PLAY_PRIVATE;Eve;500;1234567"),
        std::string("INVITE_TO_PLAY_PRIVATE;Eve;500;../../x"),
        std::string("INVITE_TO_PLAY_PRIVATE;Eve"),
        std::string("INVITE_TO_PLAY_PRIVATE;") + std::string(600, 'x') + ";500;12345678"}) {
    DeviceScope scope(phones[0].device());
    phones[0].device().service<ChatClient>()->sendPrivateMessage(b, forged);
  }
  phones.run(1.5);
  EXPECT_FALSE(invitationShown(1));
  EXPECT_FALSE(phones.room(1).inRoom());
  EXPECT_EQ(phones[1].gm().payoutCoins, stake);
  EXPECT_EQ(phones[1].gm().type, MyGameType::TwoPlayer);
}

TEST_F(Invitations, ASevenDigitCodeCannotBeJoinedAndAWrongEightDigitCodeShowsTheFailedDialog) {
  scenes::openPrivateCodeDialog(phones[1].device());
  auto* codes = friends::EnterPrivateCodeDialogController::Instance(phones[1].device());
  ASSERT_TRUE(codes && codes->inputField && codes->joinButton);
  {
    DeviceScope scope(phones[1].device());
    codes->inputField->type("1234567");
  }
  EXPECT_FALSE(codes->joinButton->canBePressed());
  EXPECT_TRUE(phones.shown(1, "PrivateCodeHint"));
  {
    DeviceScope scope(phones[1].device());
    // Called directly because the button refuses to be pressed, and the method has to turn the
    // short code away on its own.
    codes->JoinByRoomID();
  }
  phones.run(0.5);
  EXPECT_FALSE(phones.room(1).inRoom());
  EXPECT_FALSE(phones.shown(1, "PrivateCodeFailedDialog")) << "refused before any request";

  // A code nobody created.
  std::string code = "00000000";
  {
    DeviceScope scope(phones[1].device());
    codes->inputField->type(code);
  }
  ASSERT_TRUE(codes->joinButton->canBePressed());
  phones.press(1, "PrivateCodeJoin");
  ASSERT_TRUE(phones.runUntil([&] { return phones.shown(1, "PrivateCodeFailedDialog"); }))
      << server.log();
  EXPECT_FALSE(phones.room(1).inRoom());
}

TEST_F(Invitations, TheRightCodeJoinsTheRoomWithItsStake) {
  challenge();
  const std::string code = phones.room(0).roomName();
  scenes::openPrivateCodeDialog(phones[1].device());
  {
    DeviceScope scope(phones[1].device());
    friends::EnterPrivateCodeDialogController::Instance(phones[1].device())->inputField->type(code);
  }
  phones.press(1, "PrivateCodeJoin");
  ASSERT_TRUE(phones.runUntil([&] { return phones.room(1).inRoom(); })) << server.log();
  EXPECT_EQ(phones.room(1).roomName(), code);
  // B typed only the code and never accepted the invitation, so the matching stake must come with
  // the join.
  EXPECT_EQ(phones[1].gm().payoutCoins, phones[0].gm().payoutCoins);
}

}  // namespace
}  // namespace zx::itest
