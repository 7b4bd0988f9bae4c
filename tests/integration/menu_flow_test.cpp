// The menu against the real server: a guest renames itself and picks an avatar, switches user,
// and the next guest login on the same device reaches the same account with both kept.
#include <gtest/gtest.h>

#include <filesystem>

#include "game/menu/edit_profile_controller.h"
#include "game/menu/init_menu_script.h"
#include "tests/integration/login_client.h"
#include "tests/integration/server_process.h"

namespace zx::itest {
namespace {

namespace fs = std::filesystem;

// Plays one guest through login, rename, avatar choice, user switch and a second login, with a
// real server process behind a single client. Each step acts on the menu objects inside a
// `DeviceScope`, then the client is run so that the effects can arrive. The account id taken after
// the first login is the reference for the second.
class MenuFlow : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(server.start({})) << server.log(); }
  std::string dataDir(const std::string& name) {
    // Client data sits in a subfolder of the server's own folder, one per name.
    const fs::path dir = fs::path(server.dir()) / ("client-" + name);
    fs::create_directories(dir);
    return dir.string();
  }
  ServerProcess server;
};

TEST_F(MenuFlow, ARenamedGuestSwitchesUserAndComesBackToTheSameAccount) {
  LoginClient client(server.port(), dataDir("guest"));
  client.run(0.1);
  client.press(client.refs().guestLoginButton);
  ASSERT_TRUE(client.runUntil([&] { return client.onMenu(); })) << server.log();
  const std::string id = client.online()->backendPlayerId;
  client.run(0.2);
  {
    DeviceScope scope(client.device());
    auto* menu = menu::InitMenuScript::Instance(client.device());
    ASSERT_NE(menu, nullptr);
    menu->showChangeDialog();
    // The spaces around the name are deliberate input: the wait below ends only when the stored
    // name is exactly "Ada Menu".
    menu->inputNewName->type("  Ada Menu ");
    menu->changeUserName();
  }
  ASSERT_TRUE(client.runUntil([&] { return client.gm().nameMy == "Ada Menu"; })) << server.log();
  {
    DeviceScope scope(client.device());
    auto* menu = menu::InitMenuScript::Instance(client.device());
    menu->openProfile();
    menu->editProfileWindow->setActive(true);
    auto* editor = menu->editProfileWindow->get<menu::EditProfileController>();
    editor->ClickButton("7", nullptr);
    editor->Save();
  }
  // Gives the saved avatar time to go out before the user is switched; no condition is polled
  // here.
  client.run(0.5);
  {
    DeviceScope scope(client.device());
    menu::InitMenuScript::Instance(client.device())->switchUser();
  }
  // Both the current screen and an active login canvas are required, since the guest button is
  // pressed right after.
  ASSERT_TRUE(client.runUntil([&] {
    return client.device().screens().current() == "LoginSplash" && client.refs().loginCanvas &&
           client.refs().loginCanvas->activeInHierarchy();
  })) << "the login screen asks again";
  client.press(client.refs().guestLoginButton);
  ASSERT_TRUE(client.runUntil([&] { return client.onMenu(); })) << server.log();
  EXPECT_EQ(client.online()->backendPlayerId, id) << "the guest account is still reachable";
  EXPECT_EQ(client.gm().nameMy, "Ada Menu");
  EXPECT_EQ(client.gm().myPlayerData.GetAvatarIndex(), "7");
}

}  // namespace
}  // namespace zx::itest
