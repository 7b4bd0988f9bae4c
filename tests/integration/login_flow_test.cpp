// The login screens against the real server: a headless client presses the buttons a player
// would and reaches the menu with the profile the server stored.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "game/config/prefs_keys.h"
#include "game/menu/facebook_manager.h"
#include "tests/integration/login_client.h"
#include "tests/integration/server_process.h"
#include "tests/integration/wire_client.h"
#include "tests/online/fakes.h"

namespace zx::itest {
namespace {

namespace fs = std::filesystem;

// "Guest" and eight digits from 0 to 8 (std::regex trips g++ 12's warnings in sanitizer builds).
bool isGuestName(const std::string& name) {
  // The prefix takes 5 characters and the digits 8, hence 13. `Guest01234567` passes, while
  // `Guest01234569` fails on the 9.
  return name.size() == 13 && name.rfind("Guest", 0) == 0 &&
         name.find_first_not_of("012345678", 5) == std::string::npos;
}

// Gives each test its own server, with a fresh set of accounts, and data directories that play the
// part of devices. Two clients on the same directory are the same phone started twice; a different
// name is a new phone. The server is a fixture member, so it outlives the clients a test body
// creates and its log is there for failure messages.
class LoginFlow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.start({"--dev-social-secret", "dev-social-secret-for-tests"}))
        << server.log();
  }
  // An existing directory is kept as it is, so asking for the same name again returns the earlier
  // client's data.
  std::string dataDir(const std::string& name) {
    const fs::path dir = fs::path(server.dir()) / ("client-" + name);
    fs::create_directories(dir);
    return dir.string();
  }
  // ASSERT leaves only this helper, not the calling test: with a missing field the failure is
  // recorded, nothing is typed and the test goes on.
  static void typeInto(const Ref<TextInput>& field, const std::string& text) {
    ASSERT_TRUE(field);
    field->type(text);
  }
  // Works for a first start and for a later one. The button is pressed only if the login canvas is
  // showing; with a stored login type the client gets to the menu by itself. A function that
  // returns a value cannot use ASSERT, so a failed login is recorded and the caller still receives
  // whatever id the client holds.
  std::string guestLogin(const std::string& dir) {
    LoginClient client(server.port(), dir);
    client.run(0.1);
    if (client.refs().loginCanvas && client.refs().loginCanvas->activeSelf())
      client.press(client.refs().guestLoginButton);
    EXPECT_TRUE(client.runUntil([&] { return client.onMenu(); })) << server.log();
    return client.online()->backendPlayerId;
  }
  // The recovery code of the last mail to `email` in the server's outbox.
  std::string mailedCode(const std::string& email) {
    // Stays empty when no mail holds both the address and the marker, which the caller has to
    // check.
    std::string code;
    for (const auto& entry : fs::recursive_directory_iterator(fs::path(server.dir()) / "outbox")) {
      std::ifstream in(entry.path());
      std::stringstream text;
      text << in.rdbuf();
      const std::string mail = text.str();
      const std::string marker = "recovery code is ";
      const size_t at = mail.find(marker);
      if (mail.find(email) == std::string::npos || at == std::string::npos) continue;
      const size_t from = at + marker.size();
      // The code runs up to the next space or line end. If neither follows, the length becomes
      // very large and `substr` stops at the end of the mail.
      code = mail.substr(from, mail.find_first_of(" \r\n", from) - from);
    }
    return code;
  }
  ServerProcess server;
};

TEST_F(LoginFlow, ANewGuestIsKeptByTheDeviceAndDeletingThePreferencesMakesANewOne) {
  const std::string dir = dataDir("phone");
  std::string first;
  {
    // The inner block destroys this client before the next one opens the same directory, as
    // quitting the game would.
    LoginClient client(server.port(), dir);
    client.run(0.1);
    client.press(client.refs().guestLoginButton);
    ASSERT_TRUE(client.runUntil([&] { return client.onMenu(); })) << server.log();
    first = client.online()->backendPlayerId;
    EXPECT_TRUE(client.online()->isInMaster);
    EXPECT_TRUE(client.online()->isInLobby);
    auto& gm = client.gm();
    EXPECT_EQ(gm.myPlayerData.GetCoins(), 5000);
    EXPECT_EQ(gm.myPlayerData.GetAvatarIndex(), "0");
    EXPECT_TRUE(isGuestName(gm.nameMy)) << gm.nameMy;
  }
  // The next start logs in again by the stored type, to the same account.
  EXPECT_EQ(guestLogin(dir), first);
  // Only the preferences file goes; the directory and the server's accounts stay. The new id
  // therefore shows that the client's tie to the old guest was in this file.
  fs::remove(fs::path(dir) / "prefs.json");
  const std::string fresh = guestLogin(dir);
  // An empty id would also differ from `first`, so the next check alone would pass after a failed
  // login.
  EXPECT_FALSE(fresh.empty());
  EXPECT_NE(fresh, first);
}

TEST_F(LoginFlow, RegisterQuitStartAgainThenRecoverThePasswordAndLogInWithIt) {
  const std::string dir = dataDir("phone");
  // Held by the test and handed to both clients, so the credentials survive the restart just as
  // the data directory does.
  auto credentials = std::make_shared<testing::MemoryCredentialStore>();
  std::string id;
  {
    LoginClient client(server.port(), dir, credentials);
    client.run(0.1);
    client.press("LoginSplashCanvas/LoginCanvas/EmailLoginButton");
    client.press("LoginSplashCanvas/IdLoginDialog/Panel/RegisterButton");
    typeInto(client.refs().regiterEmail, "ada@example.com");
    typeInto(client.refs().registerPassword, "first-secret");
    typeInto(client.refs().registerNickname, "Ada");
    client.press("LoginSplashCanvas/IdRegisterDialog/Panel/RegisterButton");
    ASSERT_TRUE(client.runUntil([&] { return client.onMenu(); })) << server.log();
    id = client.online()->backendPlayerId;
    EXPECT_EQ(client.gm().nameMy, "Ada");
  }
  {
    // Started again: the stored type logs in by itself.
    LoginClient client(server.port(), dir, credentials);
    ASSERT_TRUE(client.runUntil([&] { return client.onMenu(); })) << server.log();
    EXPECT_EQ(client.online()->backendPlayerId, id);
  }
  // A new device: the password is forgotten; the mailed code sets a new one.
  LoginClient client(server.port(), dataDir("other"));
  client.run(0.1);
  client.press("LoginSplashCanvas/LoginCanvas/EmailLoginButton");
  client.press("LoginSplashCanvas/IdLoginDialog/Panel/ForgotButton");
  typeInto(client.refs().resetPasswordEmail, "ada@example.com");
  client.press("LoginSplashCanvas/ForgetPasswordDialog/Panel/SendButton");
  // The code dialog is the sign that the request was answered, so the outbox is searched only
  // after it appears.
  ASSERT_TRUE(client.runUntil([&] {
    return client.refs().resetCodeDialog && client.refs().resetCodeDialog->activeSelf();
  })) << server.log();
  EXPECT_EQ(client.refs().resetPasswordInformationText->text,
            "Email sent to your address. Check your inbox");
  const std::string code = mailedCode("ada@example.com");
  ASSERT_FALSE(code.empty());
  typeInto(client.refs().resetCode, code);
  typeInto(client.refs().resetNewPassword, "second-secret");
  client.press("LoginSplashCanvas/ResetCodeDialog/Panel/SetPasswordButton");
  ASSERT_TRUE(client.runUntil([&] { return client.refs().idLoginDialog->activeSelf(); }));
  // Nothing is typed into the login dialog here: the reset has to leave the address and the new
  // password filled in for this press to work.
  client.press("LoginSplashCanvas/IdLoginDialog/Panel/LoginButton");
  ASSERT_TRUE(client.runUntil([&] { return client.onMenu(); })) << server.log();
  // The same id as at registration shows that the reset changed the password of the existing
  // account and did not create another one.
  EXPECT_EQ(client.online()->backendPlayerId, id);
}

TEST_F(LoginFlow, AShortPasswordAndAnUpperCaseLastLabelAreRefusedWithoutARequest) {
  LoginClient client(server.port(), dataDir("phone"));
  client.run(0.1);
  client.press("LoginSplashCanvas/LoginCanvas/EmailLoginButton");
  client.press("LoginSplashCanvas/IdLoginDialog/Panel/RegisterButton");
  // Each pair breaks one rule: the first has a password of 5 characters with a good address, the
  // second a password of 6 with capitals in the last label.
  for (auto [email, password] :
       {std::pair{"ada@example.com", "12345"}, {"ada@example.COM", "123456"}}) {
    typeInto(client.refs().regiterEmail, email);
    typeInto(client.refs().registerPassword, password);
    typeInto(client.refs().registerNickname, "Ada");
    client.press("LoginSplashCanvas/IdRegisterDialog/Panel/RegisterButton");
    // Read straight after the press, without running a frame, so the refusal must come from the
    // button handler itself.
    EXPECT_EQ(client.refs().registerInvalidInput->text, "Invalid input specified");
  }
  // Gives a request sent by mistake time to reach the server and its log before the log is
  // searched.
  client.run(0.3);
  EXPECT_EQ(server.log().find("/v1/register"), std::string::npos);
}

// The social network as the server's development provider: tokens from its dev route.
class DevSocial : public testing::FakeSocial {
 public:
  // Fetches the token over HTTP while constructing, so the server must already be running. If the
  // answer has no token, `accessToken` is empty. The subject is the identity: objects made with
  // the same subject stand for the same social user.
  DevSocial(std::uint16_t port, const std::string& subject) {
    HttpClient http(port);
    auto r = http.post("/v1/dev/social-token", {{"subject", subject}, {"name", "Ada"}});
    accessToken = r.body.value("accessToken", "");
    userId = subject;
  }
};

TEST_F(LoginFlow, ASocialLoginStartsWith20000AndLinkingAGuestPaysOncePerIdentity) {
  {
    auto social = std::make_shared<DevSocial>(server.port(), "fb-new");
    ASSERT_FALSE(social->accessToken.empty()) << server.log();
    LoginClient client(server.port(), dataDir("social"), nullptr, social);
    client.run(0.1);
    client.press(client.refs().facebookLoginButton);
    ASSERT_TRUE(client.runUntil([&] { return client.onMenu(); })) << server.log();
    EXPECT_EQ(client.gm().myPlayerData.GetCoins(), 20000);
    EXPECT_EQ(client.gm().myPlayerData.GetAvatarIndex(), "fb");
  }
  // A subject that has not been used yet; `fb-new` already has an account of its own from the
  // login above.
  auto social = std::make_shared<DevSocial>(server.port(), "fb-link");
  LoginClient client(server.port(), dataDir("guest"), nullptr, social);
  client.run(0.1);
  client.press(client.refs().guestLoginButton);
  ASSERT_TRUE(client.runUntil([&] { return client.onMenu(); })) << server.log();
  client.press("MenuCanvas/MainPanel/FacebookLinkButton");
  // A guest starts with 5000 coins, as the first test checks, so reaching 20000 means that linking
  // added 15000.
  ASSERT_TRUE(client.runUntil([&] { return client.gm().myPlayerData.GetCoins() == 20000; }));
  // Linking the same identity again adds nothing.
  {
    // The call goes straight to the manager instead of through `press`, which opens the device
    // scope itself, so the scope is opened here.
    DeviceScope scope(client.device());
    client.online()->LinkFacebookAccount();
  }
  // Waits on purpose without a condition: a second payment would arrive only after a server round
  // trip, and checking at once could miss it.
  client.run(1.0);
  EXPECT_EQ(client.gm().myPlayerData.GetCoins(), 20000);
}

// The game's own social client against the server's development provider: the login screen asks
// for a name, the picture comes from the provider, and the next start logs in again by itself.
TEST_F(LoginFlow, TheRealSocialClientLogsInAndTheNextStartRestoresIt) {
  // With an app id set and no `SocialClient` passed, the client keeps the one from the network
  // services instead of a fake.
  services::NetworkOptions social;
  social.socialAppId = "zandorix-dev";
  std::string playerId;
  {
    LoginClient client(server.port(), dataDir("social-real"), nullptr, nullptr, social);
    client.run(0.1);
    client.press(client.refs().facebookLoginButton);
    {
      // Closed before the next press and the frame loop, which manage the device scope themselves.
      DeviceScope scope(client.device());
      auto* fb = menu::FacebookManager::Instance(client.device());
      ASSERT_TRUE(fb && fb->nameDialog && fb->nameDialog->activeSelf()) << "asks for a name";
      fb->nameInput->text = "Ada Social";
    }
    client.press("LoginNameButton");
    ASSERT_TRUE(client.runUntil([&] { return client.onMenu(); }, 15)) << server.log();
    EXPECT_EQ(client.gm().myPlayerData.GetCoins(), 20000);
    EXPECT_EQ(client.gm().myPlayerData.GetAvatarIndex(), "fb");
    EXPECT_EQ(client.gm().nameMy, "Ada Social");
    playerId = client.online()->backendPlayerId;
  }
  // Same directory and no button pressed, so only what the first client stored can bring this one
  // to the menu. The first client is already destroyed by then.
  LoginClient again(server.port(), dataDir("social-real"), nullptr, nullptr, social);
  ASSERT_TRUE(again.runUntil([&] { return again.onMenu(); }, 15)) << server.log();
  EXPECT_EQ(again.online()->backendPlayerId, playerId);
}

TEST_F(LoginFlow, TheServerStoppedMidLoginShowsTheConnectionLostDialog) {
  LoginClient client(server.port(), dataDir("phone"));
  client.run(0.1);
  client.press(client.refs().guestLoginButton);
  // No frame runs between the press and the kill, so the client cannot have handled a login answer
  // yet. SIGKILL gives the server no chance to close its connections in an orderly way.
  server.kill(SIGKILL);
  server.wait(std::chrono::seconds(5));
  // Allows more than the usual 10 seconds, because the client has to notice the loss by itself
  // before it shows the dialog.
  ASSERT_TRUE(client.runUntil([&] { return client.connectionLost(); }, 25));
  EXPECT_NE(client.device().screens().current(), "MenuScene");
}

#ifdef ZX_CLIENT_BINARY
// The client program's own automation: one JSON line on standard output.
TEST_F(LoginFlow, TheHeadlessClientLogsInAsAGuestAndReportsWhereItIs) {
  // Standard error is discarded so that the text read from the pipe is the program's standard
  // output alone, and the dummy audio driver lets it run without a sound device.
  const std::string command =
      std::string("SDL_AUDIODRIVER=dummy ") + ZX_CLIENT_BINARY +
      " --headless --server ws://127.0.0.1:" + std::to_string(server.port()) + " --data " +
      dataDir("cli") + " --login guest --after 20 2>/dev/null";
  FILE* out = ::popen(command.c_str(), "r");
  ASSERT_TRUE(out);
  std::string text;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, out)) text += buffer;
  // The output is read to its end first, then `pclose` waits for the program; 0 means it exited
  // normally with code 0.
  EXPECT_EQ(::pclose(out), 0);
  // Parsing without exceptions turns bad output into a value that is not an object, so the next
  // check fails and prints the text.
  auto j = nlohmann::json::parse(text, nullptr, false);
  ASSERT_TRUE(j.is_object()) << text;
  EXPECT_EQ(j["screen"], "MenuScene");
  EXPECT_EQ(j["coins"], 5000);
  EXPECT_EQ(j["avatar"], "0");
  EXPECT_FALSE(j["player_id"].get<std::string>().empty());
  EXPECT_TRUE(isGuestName(j["name"].get<std::string>()));
}
#endif

}  // namespace
}  // namespace zx::itest
