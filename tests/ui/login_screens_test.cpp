// The login screen, its dialogs and the menu as a player sees them, read from real off-screen
// frames; every tap goes through the hit test. The PNGs stay in build/ui-artifacts/.
#include <gtest/gtest.h>

#include "game/config/prefs_keys.h"
#include "game/online/connection_lost_controller.h"
#include "game/online/login_screen_refs.h"
#include "game/session/game_manager.h"
#include "tests/support/fake_backend.h"
#include "tests/ui/ui_fixture.h"

namespace zx::uitest {
namespace {

// Taps the named button; it must be on top where it is drawn.
void tapButton(UiDevice& ui, std::string_view name) {
  SceneObject* b = ui.find(name);
  // A missing button ends this helper before it is dereferenced, but the calling test goes on.
  ASSERT_NE(b, nullptr) << name;
  ASSERT_TRUE(ui.tap(*b)) << name << " is covered or not drawn";
  // Gives the screen time to react, so callers can look for the new dialog at once.
  ui.frames(2);
}

TEST(LoginScreen, ShowsBothLoginButtonsWithTheirStartingCoinsAndEachDialogOnTop) {
  UiDevice ui;
  ui.open("LoginSplash");
  ui.screenshot("login_canvas");
  for (const char* caption : {"SOCIAL", "GUEST", "E-MAIL LOGIN", "PASS & PLAY"})
    EXPECT_NE(ui.text(caption), nullptr) << caption;
  // These are ASSERTs because the position checks below dereference both texts.
  ASSERT_NE(ui.text("5 000"), nullptr);
  ASSERT_NE(ui.text("20 000"), nullptr);
  // Each figure sits on its own button.
  EXPECT_NEAR(ui.text("20 000")->center().y, ui.find("FacebookLoginButton")->worldPosition().y, 90);
  // The figure's centre may be at most 90 units above or below the button's centre, which ties
  // each amount to its own button.
  EXPECT_NEAR(ui.text("5 000")->center().y, ui.find("GuestLoginButton")->worldPosition().y, 90);
  EXPECT_EQ(ui.images("Coin").size(), 2u);

  tapButton(ui, "EmailLoginButton");
  ASSERT_NE(ui.text("E-mail login"), nullptr);
  EXPECT_EQ(ui.text("SOCIAL"), nullptr);  // the login canvas gave way
  ui.screenshot("login_email_dialog");

  tapButton(ui, "RegisterButton");
  ASSERT_NE(ui.text("New account"), nullptr);
  // The e-mail dialog has a RegisterButton too, so the ones below are looked up inside this dialog
  // and not by name across the scene.
  SceneObject* reg = ui.find("IdRegisterDialog");
  ui.screenshot("login_register_dialog");
  // The form is still empty, so sending it must give the error text and keep the dialog open.
  ASSERT_TRUE(ui.tap(*reg->findDescendant("RegisterButton")));
  ui.frames(1);
  EXPECT_NE(ui.text("Invalid input specified"), nullptr);
  ASSERT_TRUE(ui.tap(*reg->findDescendant("CloseButton")));
  ui.frames(1);
  EXPECT_NE(ui.text("SOCIAL"), nullptr);
}

TEST(LoginScreen, TheForgottenPasswordDialogLeadsToTheCodeDialog) {
  UiDevice ui;
  auto backend = std::make_shared<testing::FakeBackend>();
  // The address typed later has to match this account, otherwise no code dialog could follow.
  backend->addPlayer("ada").email = "ada@example.com";
  ui.device().provide<Backend>(backend);
  ui.open("LoginSplash");
  tapButton(ui, "EmailLoginButton");
  tapButton(ui, "ForgotButton");
  ASSERT_NE(ui.text("Forgot password"), nullptr);
  ui.screenshot("login_forgot_dialog");
  // The text goes straight into the field; the buttons around it are tapped.
  online::LoginScreenRefs::of(ui.device()).resetPasswordEmail->type("ada@example.com");
  tapButton(ui, "SendButton");
  ui.frames(2);
  ASSERT_NE(ui.text("New password"), nullptr);
  EXPECT_TRUE(ui.drawn(ui.find("resetCode")));
  ui.screenshot("login_code_dialog");
}

TEST(LoginScreen, ALoginThatCannotReachTheServerShowsTheConnectionLostDialogOverIt) {
  UiDevice ui;
  auto backend = std::make_shared<testing::FakeBackend>();
  // The guest login is made to fail with a network error, set up before the scene opens.
  backend->failOperation("loginWithCustomId", "NetworkError");
  ui.device().provide<Backend>(backend);
  ui.open("LoginSplash");
  tapButton(ui, "GuestLoginButton");
  ui.frames(3);
  ASSERT_NE(ui.text("Connection lost"), nullptr);
  ui.screenshot("connection_lost_dialog");
  SceneObject* retry = ui.find("ConnectionLostRetry");
  // The topmost widget at the button's centre must be the button itself, so nothing on the login
  // screen covers it.
  EXPECT_EQ(ui.list().widgetAt(retry->worldPosition()), retry->get<Button>());
}

TEST(MenuScreen, ShowsThePlayersNameAvatarAndCoins) {
  UiDevice ui;
  {
    // The player's data is stored before the menu opens, so the scene finds it when it is built.
    DeviceScope scope(ui.device());
    auto& gm = GameManager::Instance();
    UserData data;
    data["Coins"].value = "12345";
    data["AvatarIndex"].value = "3";
    data["PlayerName"].value = "Guest01234567";
    gm.myPlayerData = MyPlayerData(data, true);
  }
  ui.open("MenuScene");
  ui.frames(2);
  ui.screenshot("menu");
  ASSERT_NE(ui.text("Guest01234567"), nullptr);
  // The stored "12345" must appear with its thousands grouped by a space.
  ASSERT_NE(ui.text("12 345"), nullptr);
  auto avatar = ui.images("PlayerAvatar");
  // Checked before the first element is read. Index "3" must then lead to the picture avatar_3.
  ASSERT_EQ(avatar.size(), 1u);
  EXPECT_EQ(avatar[0]->picture->name(), "avatar_3");
}

}  // namespace
}  // namespace zx::uitest
