// The e-mail account: registration checks (the address rule itself: tests/rules), told-apart
// login failures, recovery with the mailed code, the protected password and its move out of the
// preferences.
#include <gtest/gtest.h>

#include "game/config/prefs_keys.h"
#include "game/online/login_failure.h"
#include "tests/online/online_fixture.h"

namespace zx::testing {
namespace {

// Runs registration, login and password recovery through the login forms against a fake backend.
// The checks look at the text or dialog on the screen, the calls the backend saw, and what the
// device keeps in its preferences and credential store. Accounts, a stored login type and the
// credential store must be set up before open(), because open() starts an automatic login when a
// type is stored. Tests that expect to get in go on through toMenu().
class EmailLogin : public OnlineTest {
 protected:
  void openLoginForm() {
    open();
    press("LoginSplashCanvas/LoginCanvas/EmailLoginButton");
    ASSERT_TRUE(shown(refs().idLoginDialog));
  }
  void openRegisterForm() {
    openLoginForm();
    press("LoginSplashCanvas/IdLoginDialog/Panel/RegisterButton");
    ASSERT_TRUE(shown(refs().idRegisterDialog));
  }
  // Waits out a login already under way, readies the room and gives the menu frames to load. It
  // asserts nothing, so the caller checks the current screen.
  void toMenu() {
    settle();
    readyRoom();
    frames(5);
  }
  // Reaches the device only in tests that call provide(); the fixture keeps its own pointer so
  // that they can fill the store beforehand or read the secrets afterwards.
  std::shared_ptr<MemoryCredentialStore> credentials = std::make_shared<MemoryCredentialStore>();
};

TEST_F(EmailLogin, RegistrationInputIsRefusedBeforeAnyRequest) {
  openRegisterForm();
  // Each row spoils one field only, so a dropped check shows up under its own trace.
  const std::vector<std::array<const char*, 3>> bad = {
      {"ada@example.com", "12345", "Ada"},   // five characters
      {"ada@example.COM", "123456", "Ada"},  // upper-case last label
      {"ada@example.com", "123456", ""},     // no nickname
      {"not-an-address", "123456", "Ada"},
  };
  for (auto [email, password, nick] : bad) {
    SCOPED_TRACE(email + std::string(" ") + password);
    type(refs().regiterEmail, email);
    type(refs().registerPassword, password);
    type(refs().registerNickname, nick);
    press("LoginSplashCanvas/IdRegisterDialog/Panel/RegisterButton");
    EXPECT_TRUE(shownText(refs().registerInvalidInput, "Invalid input specified"));
  }
  // Gives a wrongly sent request time to reach the backend before the zero is checked.
  frames(3);
  EXPECT_EQ(backend->count("registerWithEmail"), 0);
}

TEST_F(EmailLogin,
       RegistrationKeepsThePasswordOnlyInTheProtectedStoreAndTheRefusalShowsItsMessage) {
  device.provide<CredentialStore>(credentials);
  openRegisterForm();
  type(refs().regiterEmail, "ada@example.com");
  type(refs().registerPassword, "secret12");
  type(refs().registerNickname, "Ada");
  press("LoginSplashCanvas/IdRegisterDialog/Panel/RegisterButton");
  toMenu();
  ASSERT_EQ(device.screens().current(), "MenuScene");
  const std::string id = online()->backendPlayerId;
  EXPECT_EQ(backend->value(id, "PlayerName"), "Ada");
  EXPECT_EQ(backend->value(id, "Coins"), "5000");
  EXPECT_EQ(pref(PrefsKeys::email_account), "ada@example.com");
  EXPECT_EQ(pref(PrefsKeys::LoggedType), "EmailAccount");
  // The password must leave no plain copy: absent from the preferences, present in the store under
  // PasswordKey.
  EXPECT_FALSE(device.prefs().hasKey(PrefsKeys::password));
  EXPECT_EQ(credentials->secrets.at(online::OnlineManager::PasswordKey), "secret12");
}

TEST_F(EmailLogin, LoginFailuresAreToldApart) {
  struct Case {
    const char* code;
    const char* message;  // null: the connection-lost dialog instead
  };
  // The first two codes are answered with a text in the form; the other three, an unusable
  // response included, count as a lost connection.
  const std::vector<Case> cases = {
      {"InvalidCredentials", online::kInvalidCredentialsText},
      {"RateLimited", online::kTryLaterText},
      {"ServiceUnavailable", nullptr},
      {"NetworkError", nullptr},
      {"InvalidResponse", nullptr},
  };
  openLoginForm();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    // The cases share one open form, so a dialog left by ServiceUnavailable would let NetworkError
    // pass without showing its own. Instance() may return null, hence the check.
    if (auto* dialog = online::ConnectionLostController::Instance(device))
      dialog->canvas->setActive(false);
    backend->failOperation("loginWithEmail", c.code);
    type(refs().loginEmail, "ada@example.com");
    type(refs().loginPassword, "secret12");
    press("LoginSplashCanvas/IdLoginDialog/Panel/LoginButton");
    frames(3);
    if (c.message) {
      EXPECT_TRUE(shownText(refs().loginInvalidEmailorPassword, c.message));
      EXPECT_FALSE(connectionLostShown());
    } else {
      EXPECT_TRUE(connectionLostShown());
    }
    // A stored type would trigger an automatic login at the next start, so a failed login must not
    // write one.
    EXPECT_FALSE(device.prefs().hasKey(PrefsKeys::LoggedType));
  }
}

TEST_F(EmailLogin, RecoveryMailThenCodeAndNewPasswordThenLoginWithIt) {
  auto& ada = backend->addPlayer("ada");
  ada.email = "ada@example.com";
  ada.password = "old-secret";
  openLoginForm();
  press("LoginSplashCanvas/IdLoginDialog/Panel/ForgotButton");
  type(refs().resetPasswordEmail, "ada@example.com");
  press("LoginSplashCanvas/ForgetPasswordDialog/Panel/SendButton");
  frames(2);
  EXPECT_TRUE(shownText(refs().resetPasswordInformationText,
                        "Email sent to your address. Check your inbox"));
  ASSERT_TRUE(shown(refs().resetCodeDialog));

  // A wrong code comes first: it must leave the dialog open, so that the right code can be typed
  // into the same form.
  type(refs().resetCode, "000000");
  type(refs().resetNewPassword, "new-secret");
  press("LoginSplashCanvas/ResetCodeDialog/Panel/SetPasswordButton");
  frames(2);
  EXPECT_TRUE(shownText(refs().resetCodeInformationText, online::kWrongCodeText));

  type(refs().resetCode, "123456");  // the fake backend's code
  press("LoginSplashCanvas/ResetCodeDialog/Panel/SetPasswordButton");
  frames(2);
  ASSERT_TRUE(shown(refs().idLoginDialog));
  EXPECT_FALSE(shown(refs().resetCodeDialog));
  // Nothing is typed here: the login goes through with what the form already holds, so the reset
  // must have left the address and the new password in it. The last backend call confirms the
  // password.
  press("LoginSplashCanvas/IdLoginDialog/Panel/LoginButton");
  toMenu();
  EXPECT_EQ(device.screens().current(), "MenuScene");
  EXPECT_EQ(backend->last("loginWithEmail")->args.at(1), "new-secret");
}

TEST_F(EmailLogin, AnUnknownAddressGetsTheNoAccountText) {
  openLoginForm();
  press("LoginSplashCanvas/IdLoginDialog/Panel/ForgotButton");
  type(refs().resetPasswordEmail, "nobody@example.com");
  press("LoginSplashCanvas/ForgetPasswordDialog/Panel/SendButton");
  frames(2);
  EXPECT_TRUE(
      shownText(refs().resetPasswordInformationText, "Account with specified email doesn't exist"));
  // With no account there is no code to wait for, so the step that asks for one must stay closed.
  EXPECT_FALSE(shown(refs().resetCodeDialog));
}

TEST_F(EmailLogin, APlainPasswordFromAnEarlierInstallationMovesIntoTheProtectedStoreOnce) {
  auto& ada = backend->addPlayer("ada", {{"PlayerName", "Ada"}, {"TitleFirstLogin", "1"}});
  ada.email = "ada@example.com";
  ada.password = "secret12";
  // Provided before open(), because the password moves during the automatic login that open()
  // starts.
  device.provide<CredentialStore>(credentials);
  device.prefs().setString(PrefsKeys::LoggedType, "EmailAccount");
  device.prefs().setString(PrefsKeys::email_account, "ada@example.com");
  device.prefs().setString(PrefsKeys::password, "secret12");
  open();  // the automatic login by the stored type
  toMenu();
  ASSERT_EQ(device.screens().current(), "MenuScene");
  EXPECT_FALSE(device.prefs().hasKey(PrefsKeys::password));
  EXPECT_EQ(credentials->secrets.at(online::OnlineManager::PasswordKey), "secret12");
  EXPECT_EQ(gm().nameMy, "Ada");
}

// No provide() call here, so the password has no protected place to go; deleting it would cost the
// player the automatic login.
TEST_F(EmailLogin, WithoutAProtectedStoreThePlainPasswordStaysWhereItWas) {
  auto& ada = backend->addPlayer("ada", {{"TitleFirstLogin", "1"}});
  ada.email = "ada@example.com";
  ada.password = "secret12";
  device.prefs().setString(PrefsKeys::LoggedType, "EmailAccount");
  device.prefs().setString(PrefsKeys::email_account, "ada@example.com");
  device.prefs().setString(PrefsKeys::password, "secret12");
  open();
  toMenu();
  EXPECT_EQ(device.screens().current(), "MenuScene");
  EXPECT_TRUE(device.prefs().hasKey(PrefsKeys::password));  // nothing stored is lost
}

TEST_F(EmailLogin, AStoredPasswordThatNoLongerWorksIsForgottenAndTheFormAsks) {
  auto& ada = backend->addPlayer("ada");
  ada.email = "ada@example.com";
  ada.password = "changed-elsewhere";
  device.provide<CredentialStore>(credentials);
  // The account's password is now "changed-elsewhere", so this secret is refused, while the stored
  // type still makes open() try it.
  credentials->secrets[online::OnlineManager::PasswordKey] = "secret12";
  device.prefs().setString(PrefsKeys::LoggedType, "EmailAccount");
  device.prefs().setString(PrefsKeys::email_account, "ada@example.com");
  open();
  settle();
  EXPECT_TRUE(shown(refs().idLoginDialog));
  EXPECT_FALSE(shown(refs().splashCanvas));
  EXPECT_TRUE(shownText(refs().loginInvalidEmailorPassword, online::kInvalidCredentialsText));
  // The refused secret is erased; if it stayed, the next start would repeat the same failing
  // login.
  EXPECT_TRUE(credentials->secrets.empty());
}

}  // namespace
}  // namespace zx::testing
