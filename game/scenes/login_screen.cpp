// The login screen ("LoginSplash"): the splash with its spinner, the login canvas with the
// social, guest and e-mail buttons (the starting coins on the first two) and the way to the
// pass-and-play menu, and the e-mail login, register, forgotten-password and code dialogs.
//
// Pictures: offline_menu_background, offline_menu_title, button_social, button_guest,
// button_menu, button_back, coin, loading_spinner, dialog_dim, dialog_panel, text_field
#include "game/menu/back_key_actions.h"
#include "game/menu/facebook_manager.h"
#include "game/online/login_screen_refs.h"
#include "game/online/online_manager.h"
#include "game/online/start_script_controller.h"
#include "game/scenes/art/art.h"
#include "game/scenes/online_widgets.h"
#include "game/scenes/screens.h"

namespace zx::scenes {

namespace {

using menu::FacebookManager;
using online::LoginScreenRefs;
using online::OnlineManager;
using namespace online_ui;

// Size shared by all four buttons of the login canvas. The first three sit 210 units apart, at
// 150, -60 and -270, so a height of 170 leaves 40 units between them; raising it past 210 makes
// them overlap.
constexpr Vec2 kButton{700, 170};
constexpr Color kWarning = Color::rgb(0xFFD166);

// Hands callOn the lookup function Instance and not a manager object, because the buttons are
// built before buildLoginScreen reaches ensureLongLivedControllers, when there may be no
// FacebookManager yet.
std::function<void()> social(void (FacebookManager::*op)()) {
  return callOn<FacebookManager>(&FacebookManager::Instance, op);
}
// Same reasoning as social(): the OnlineManager too may be created only at the end of the build.
std::function<void()> online(void (OnlineManager::*op)()) {
  return callOn<OnlineManager>(&OnlineManager::Instance, op);
}

// A login button with the coins a new account of that kind starts with.
Text& coinButton(SceneObject& parent, std::string name, std::string_view art, std::string caption,
                 Vec2 position, std::function<void()> onClick, LoginScreenRefs& refs, bool guest) {
  // The button's own caption stays empty. A separate label is used so that the text can sit left
  // of centre: it spans -330 to 150, and the coin picture starts at 190.
  Button& b = button(parent, name, art, "", position, kButton, std::move(onClick));
  label(b.object(), "Caption", std::move(caption), {-90, 0}, {480, 120}, 58).bold = true;
  picture(b.object(), "Coin", "coin", {230, 0}, {80, 80});
  // Starts blank; the amount is not known here. The caller stores the returned reference in refs
  // so that the number can be written later.
  Text& coins = label(b.object(), "Coins", "", {230, -62}, {200, 50}, 34);
  coins.bold = true;
  (guest ? refs.guestLoginButton : refs.facebookLoginButton) = &b;
  return coins;
}

// Neither this canvas nor LoginCanvas is switched on or off during the build, unlike the dialogs.
// Choosing which of the two shows is left to whoever reads refs.
void buildSplash(SceneObject& canvas, LoginScreenRefs& refs) {
  auto& splash = canvas.createChild("SplashCanvas");
  splash.setSize(kCanvas);
  picture(splash, "Spinner", "loading_spinner", {0, -300}, {200, 200});
  label(splash, "LoadingText", "Logging in...", {0, -470}, {800, 90}, 50);
  refs.splashCanvas = &splash;
}

void buildLoginCanvas(SceneObject& canvas, LoginScreenRefs& refs) {
  auto& login = canvas.createChild("LoginCanvas");
  login.setSize(kCanvas);
  // The last argument picks the ref that receives the button: false fills facebookLoginButton,
  // true fills guestLoginButton. Swapping them would exchange the two buttons for all users of
  // refs while the coin texts stayed right.
  refs.facebookCoinsText =
      &coinButton(login, "FacebookLoginButton", "button_social", "SOCIAL", {0, 150},
                  social(&FacebookManager::FBLoginWithoutLink), refs, false);
  refs.guestCoinsText = &coinButton(login, "GuestLoginButton", "button_guest", "GUEST", {0, -60},
                                    social(&FacebookManager::GuestLogin), refs, true);
  button(login, "EmailLoginButton", "button_menu", "E-MAIL LOGIN", {0, -270}, kButton,
         social(&FacebookManager::IDLoginButtonPressed));
  // Goes through no online or social manager, so this way into the game does not depend on either.
  // The device is looked up at the press, not captured.
  button(login, "PassAndPlayButton", "button_menu", "PASS & PLAY", {0, -520}, kButton,
         [] { currentDevice().screens().load("Offline_Menu"); });
  refs.loginCanvas = &login;
}

// The four dialog builders share one pattern: dialog() returns the inner panel, the fields and
// messages go into refs for the managers' methods to use, and the close button sits 80 units under
// half the dialog's height, here 1200 / 2 - 80 = 520. Changing a height means moving that button
// too.
void buildEmailLogin(SceneObject& canvas, LoginScreenRefs& refs) {
  auto& panel = dialog(canvas, "IdLoginDialog", "E-mail login", 1200);
  refs.loginEmail = &field(panel, "loginEmail", "E-mail", {0, 280});
  refs.loginPassword = &field(panel, "loginPassword", "Password", {0, 130}, true);
  refs.loginInvalidEmailorPassword =
      &message(panel, "loginInvalidEmailorPassword", {0, 10}, kWarning);
  button(panel, "LoginButton", "button_guest", "LOG IN", {0, -120}, {600, 140},
         online(&OnlineManager::LoginWithEmailAccount));
  button(panel, "RegisterButton", "button_menu", "REGISTER", {-190, -290}, {360, 120},
         social(&FacebookManager::showRegisterDialog));
  button(panel, "ForgotButton", "button_menu", "FORGOT?", {190, -290}, {360, 120},
         social(&FacebookManager::showForgetPasswordDialog));
  button(panel, "CloseButton", "button_back", "", {-400, 520}, {110, 110},
         social(&FacebookManager::CloseLoginDialog));
  // The ref is to the panel's parent, the whole layer, so switching it off takes the panel and
  // everything around it away together.
  refs.idLoginDialog = panel.parent();
}

void buildRegister(SceneObject& canvas, LoginScreenRefs& refs) {
  auto& panel = dialog(canvas, "IdRegisterDialog", "New account", 1300);
  refs.regiterEmail = &field(panel, "regiterEmail", "E-mail", {0, 330});
  // The six is hint text only; the field gets no length setting here, so a changed password rule
  // has to be changed in this string as well.
  refs.registerPassword = &field(panel, "registerPassword", "Password (6 or more)", {0, 180}, true);
  refs.registerNickname = &field(panel, "registerNickname", "Nickname", {0, 30});
  refs.registerNickname->characterLimit = 32;
  refs.registerInvalidInput = &message(panel, "registerInvalidInput", {0, -100}, kWarning);
  button(panel, "RegisterButton", "button_guest", "REGISTER", {0, -250}, {600, 140},
         online(&OnlineManager::RegisterNewAccountWithID));
  button(panel, "CloseButton", "button_back", "", {-400, 570}, {110, 110},
         social(&FacebookManager::CloseRegisterDialog));
  refs.idRegisterDialog = panel.parent();
}

void buildForgotPassword(SceneObject& canvas, LoginScreenRefs& refs) {
  auto& panel = dialog(canvas, "ForgetPasswordDialog", "Forgot password", 900);
  refs.resetPasswordEmail = &field(panel, "resetPasswordEmail", "E-mail", {0, 150});
  refs.resetPasswordInformationText =
      &message(panel, "resetPasswordInformationText", {0, 20}, kWarning);
  button(panel, "SendButton", "button_guest", "SEND", {0, -130}, {600, 140},
         online(&OnlineManager::resetPassword));
  button(panel, "CloseButton", "button_back", "", {-400, 370}, {110, 110},
         social(&FacebookManager::CloseForgetPasswordDialog));
  refs.forgetPasswordDialog = panel.parent();
}

// The text takes the e-mail as already sent, so this dialog belongs after the SEND step of the
// forgotten-password dialog. Nothing in the builder opens it; it is reached through
// refs.resetCodeDialog.
void buildResetCode(SceneObject& canvas, LoginScreenRefs& refs) {
  auto& panel = dialog(canvas, "ResetCodeDialog", "New password", 1000);
  label(panel, "Text", "Email sent to your address. Check your inbox", {0, 270}, {860, 110}, 38);
  refs.resetCode = &field(panel, "resetCode", "Code from the e-mail", {0, 140});
  refs.resetCode->characterLimit = 32;
  refs.resetNewPassword = &field(panel, "resetNewPassword", "New password", {0, -10}, true);
  refs.resetCodeInformationText = &message(panel, "resetCodeInformationText", {0, -130}, kWarning);
  button(panel, "SetPasswordButton", "button_guest", "SET PASSWORD", {0, -280}, {600, 140},
         online(&OnlineManager::setNewPassword));
  button(panel, "CloseButton", "button_back", "", {-400, 420}, {110, 110},
         social(&FacebookManager::CloseResetCodeDialog));
  refs.resetCodeDialog = panel.parent();
}

}  // namespace

void buildLoginScreen(Device& device) {
  auto& canvas = device.scene().create("LoginSplashCanvas");
  canvas.setSize(kCanvas);
  canvas.add<Image>().picture = art::picture("offline_menu_background");
  picture(canvas, "Title", "offline_menu_title", {0, 620}, {900, 300});

  auto& refs = LoginScreenRefs::of(device);
  // Clears in place what an earlier build of this screen left behind. It has to come before the
  // builders, since they fill the same object and a later reset would wipe their work.
  refs = LoginScreenRefs{};
  buildSplash(canvas, refs);
  buildLoginCanvas(canvas, refs);
  buildEmailLogin(canvas, refs);
  buildRegister(canvas, refs);
  buildForgotPassword(canvas, refs);
  buildResetCode(canvas, refs);
  // The back key closes an open dialog the way its close button does.
  const std::pair<SceneObject*, void (FacebookManager::*)()> closers[] = {
      {refs.idLoginDialog.get(), &FacebookManager::CloseLoginDialog},
      {refs.idRegisterDialog.get(), &FacebookManager::CloseRegisterDialog},
      {refs.forgetPasswordDialog.get(), &FacebookManager::CloseForgetPasswordDialog},
      {refs.resetCodeDialog.get(), &FacebookManager::CloseResetCodeDialog}};
  // Every entry is dereferenced unchecked, so all four dialog builders must have run first. A new
  // dialog needs a row in the table, or it starts open and has no back key handling of its own.
  for (auto [dialog, close] : closers) {
    dialog->add<menu::CloseOnBack>().close = social(close);
    dialog->setActive(false);
  }
  // With no dialog open the back key asks before the game closes.
  auto& quit = dialog(canvas, "QuitDialog", "Leave Zandorix?", 720);
  SceneObject* quitLayer = quit.parent();
  // The handlers can hold a plain pointer because the layer is the parent of the panel that
  // carries these buttons and so lives at least as long as they do. QUIT wears the button_no
  // picture and STAY button_yes, the reverse of what the question's wording might suggest.
  button(quit, "QuitYes", "button_no", "QUIT", {-180, -180}, {320, 130},
         [quitLayer] { quitLayer->device().system().quit(); });
  button(quit, "QuitNo", "button_yes", "STAY", {180, -180}, {320, 130},
         [quitLayer] { quitLayer->setActive(false); });
  quitLayer->setActive(false);
  canvas.add<menu::AskBeforeLeaving>().question = quitLayer;
  // Added once refs is complete, so the controller never finds a half-filled set.
  canvas.add<online::StartScriptController>();
  // Does nothing for controllers that survived from an earlier screen. They get root objects of
  // their own, not children of this canvas, so they can outlast it.
  ensureLongLivedControllers(device);
}

}  // namespace zx::scenes
