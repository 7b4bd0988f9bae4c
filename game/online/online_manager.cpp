// The logins of the online manager: guest, social, link, e-mail, registration and recovery.
// The realtime part that every login ends with is in online_manager_realtime.cpp.
#include "game/online/online_manager.h"

#include <spdlog/spdlog.h>

#include "game/config/prefs_keys.h"
#include "game/config/static_strings.h"
#include "game/online/connection_lost_controller.h"
#include "game/online/guest_identity.h"
#include "game/online/login_failure.h"
#include "game/online/login_screen_refs.h"
#include "game/online/online_manager_internal.h"
#include "game/session/game_manager.h"
#include "game/session/my_player_data.h"
#include "platform/credentials.h"
#include "platform/social.h"
#include "rules/email_rule.h"
#include "rules/text_rules.h"

namespace zx::online {

namespace {

// Without a protected store the password lives only in memory, for this run.
struct MemoryCredentials {
  // Keyed by PasswordKey, as in the protected store, and held in a slot of the device rather than
  // in the manager.
  std::map<std::string, std::string> secrets;
};

std::optional<std::string> socialToken(Device& device) {
  auto* social = device.service<SocialClient>();
  if (!social) return std::nullopt;
  auto token = social->currentToken();
  if (!token) return std::nullopt;
  return token->accessToken;
}

}  // namespace

// --- Guest ---------------------------------------------------------------------------------

void OnlineManager::Login(LoginDone onLoginUpdate) {
  // The retry repeats the login without onLoginUpdate: that callback belongs to this attempt alone
  // and is moved into it below.
  lastLogin_ = [this] { Login(); };
  const int id = beginAttempt(std::move(onLoginUpdate));
  Backend* b = backend();
  if (!b) return finishAttempt(id, false, true);
  Preferences& prefs = device().prefs();
  std::string deviceId = prefs.getString(PrefsKeys::unique_identifier);
  if (deviceId.empty()) {
    deviceId = newDeviceIdentifier(device().random());
    // Saved before the request goes out: if the app dies or the answer is lost after the backend
    // made the account, the next login sends the same identifier and finds that account instead of
    // making a second one.
    prefs.setString(PrefsKeys::unique_identifier, deviceId);
    prefs.save();
  }
  // The answer passes through storeLogin, then writeProfile sends the values the first inner
  // lambda picks, and the second one starts the realtime part. Both callbacks handed to the
  // backend are guarded by id, so an answer to an attempt that has ended or been replaced does
  // nothing.
  b->loginWithCustomId(
      deviceId, true,
      guarded(id,
              [this, id](const LoginResult& r) {
                storeLogin(r);
                // A name is drawn at each guest login but written only for a new account, so a
                // returning guest keeps the stored one.
                const std::string guestName = newGuestName(device().random());
                writeProfile(
                    id, r.newlyCreated, false,
                    [isNew = r.newlyCreated, guestName](const UserData*) {
                      Changes c{{"LoggedType", LoggedTypes::Guest}};
                      if (isNew) c[MyPlayerData::PlayerName] = guestName;
                      return c;
                    },
                    [this, id] {
                      // The stored type changes only in this last step, so a login that fails
                      // earlier leaves the previous type in place for the next login by stored
                      // type.
                      device().prefs().setString(PrefsKeys::LoggedType, LoggedTypes::Guest);
                      device().prefs().save();
                      showLoadingCanvas(device());
                      startRealtime(id);
                    });
              }),
      guarded(id, [this, id](const BackendError&) { finishAttempt(id, false, true); }));
}

// --- Social network ------------------------------------------------------------------------

void OnlineManager::LoginWithFacebook() {
  lastLogin_ = [this] { LoginWithFacebook(); };
  const int id = beginAttempt({});
  Backend* b = backend();
  auto token = socialToken(device());
  if (!b || !token) {
    spdlog::warn("{}: social login without a backend or a social session", device().name());
    return finishAttempt(id, false, true);
  }
  b->loginWithSocialToken(
      *token, true,
      guarded(id,
              [this, id](const LoginResult& r) {
                storeLogin(r);
                auto& gm = GameManager::Instance();
                writeProfile(
                    id, r.newlyCreated, true,
                    [&gm, isNew = r.newlyCreated](const UserData* existing) {
                      Changes c{{"LoggedType", LoggedTypes::Facebook},
                                {"PlayerAvatarUrl", gm.avatarMyUrl}};
                      auto name = existing ? existing->find(MyPlayerData::PlayerName)
                                           : UserData::const_iterator{};
                      // A name already in the profile wins over the network's: with "Ace" stored
                      // and "Ace Two" in nameMy, nameMy becomes "Ace" and neither a name nor a
                      // picture index is sent. A new account, or one without a stored name, gets
                      // nameMy and the index of the social picture.
                      if (!isNew && existing && name != existing->end()) {
                        gm.nameMy = name->second.value;
                      } else {
                        c[MyPlayerData::PlayerName] = gm.nameMy;
                        c[MyPlayerData::AvatarIndexKey] = MyPlayerData::FacebookAvatarIndex;
                      }
                      return c;
                    },
                    [this, id] {
                      // Only now: a failed login must not leave a social login type behind.
                      device().prefs().setString(PrefsKeys::LoggedType, LoggedTypes::Facebook);
                      device().prefs().save();
                      startRealtime(id);
                    });
              }),
      guarded(id, [this, id](const BackendError&) { finishAttempt(id, false, true); }));
}

// Linking is not a login attempt: it takes no id or time limit from beginAttempt and leaves a
// running attempt alone. Its callbacks therefore cannot use guarded and test a Ref to the manager
// themselves.
void OnlineManager::LinkFacebookAccount(bool force) {
  lastLogin_ = [this, force] { LinkFacebookAccount(force); };
  Backend* b = backend();
  auto token = socialToken(device());
  if (!b || !token) {
    spdlog::warn("{}: account link without a backend or a social session", device().name());
    return showConnectionLost();
  }
  Ref<OnlineManager> self = this;
  b->linkSocialAccount(
      *token, force,
      [self](const LinkResult& result) {
        if (!self) return;
        auto& gm = GameManager::Instance();
        MyPlayerData& data = gm.myPlayerData;
        // nameMy is written over the account's name without looking at the stored one, unlike in
        // LoginWithFacebook, which keeps a stored name.
        Changes c{{"LoggedType", LoggedTypes::Facebook},
                  {"PlayerAvatarUrl", gm.avatarMyUrl},
                  {MyPlayerData::PlayerName, gm.nameMy},
                  {MyPlayerData::AvatarIndexKey, MyPlayerData::FacebookAvatarIndex}};
        // The backend pays the reward once per social identity, never again after a
        // switch of user or a takeover, and answers with the balance.
        data.UpdateUserData(c);
        // Zero is a valid balance and is taken over; a negative value leaves the coins as they
        // were.
        if (result.coins >= 0)
          data.SetBackendValue(MyPlayerData::CoinsKey, std::to_string(result.coins));
        if (gm.facebookAvatar) gm.avatarMy = gm.facebookAvatar;
        self->device().prefs().setString(PrefsKeys::LoggedType, LoggedTypes::Facebook);
        self->device().prefs().save();
        if (auto* avatar = gm.myAvatarObject.get())
          if (auto* image = avatar->get<Image>(); image && gm.facebookAvatar)
            image->picture = gm.facebookAvatar;
        if (auto* name = gm.myNameObject.get())
          if (auto* text = name->get<Text>()) text->text = gm.nameMy;
        if (auto* button = gm.FacebookLinkButton.get()) button->setActive(false);
        if (self->linked) self->linked();
      },
      [self, force](const BackendError& e) {
        if (!self) return;
        // The question comes up only once per link: accepting calls this method again with force
        // set, and a second refusal then falls through to the dialog below. Declining does nothing
        // more, and without the hook the dialog shows at once.
        if (e.code == "SocialLinkedElsewhere" && !force && self->askBeforeForcingLink) {
          self->askBeforeForcingLink([self](bool takeOver) {
            if (self && takeOver) self->LinkFacebookAccount(true);
          });
          return;
        }
        self->showConnectionLost();
      });
}

// --- E-mail account ------------------------------------------------------------------------

void OnlineManager::LoginWithEmailAccount() {
  auto& refs = LoginScreenRefs::of(device());
  hideText(refs.loginInvalidEmailorPassword);
  Preferences& prefs = device().prefs();
  // A stored address selects the automatic login, and the form is then not read at all. The key is
  // written after a successful login here or a registration, and emailLoginFailed removes it when
  // the stored login is refused.
  const bool automatic = prefs.hasKey(PrefsKeys::email_account);
  std::string email, password;
  if (automatic) {
    email = prefs.getString(PrefsKeys::email_account);
    password = storedPassword();
  } else {
    email = textOf(refs.loginEmail);
    password = textOf(refs.loginPassword);
  }
  lastLogin_ = [this] { LoginWithEmailAccount(); };
  const int id = beginAttempt({});
  Backend* b = backend();
  if (!b) return finishAttempt(id, false, true);
  // The email and password are captured by value, so what gets stored on success is the pair the
  // backend accepted, even if the form was edited meanwhile.
  b->loginWithEmail(email, password,
                    guarded(id,
                            [this, id, email, password](const LoginResult& r) {
                              storeLogin(r);
                              auto& refs = LoginScreenRefs::of(device());
                              show(refs.idLoginDialog, false);
                              Preferences& prefs = device().prefs();
                              // Address, type and password are kept as soon as the backend accepts
                              // them, before the profile is written, so a failure in the later
                              // steps still lets the next call log in automatically.
                              prefs.setString(PrefsKeys::email_account, email);
                              prefs.setString(PrefsKeys::LoggedType, LoggedTypes::EmailAccount);
                              prefs.save();
                              keepPassword(password);
                              showLoadingCanvas(device());
                              writeProfile(
                                  id, r.newlyCreated, false,
                                  [](const UserData* existing) {
                                    auto& gm = GameManager::Instance();
                                    Changes c{{"LoggedType", LoggedTypes::EmailAccount}};
                                    auto name = existing ? existing->find(MyPlayerData::PlayerName)
                                                         : UserData::const_iterator{};
                                    if (existing && name != existing->end())
                                      gm.nameMy = name->second.value;
                                    else
                                      c[MyPlayerData::PlayerName] = gm.nameMy;
                                    return c;
                                  },
                                  [this, id] { startRealtime(id); });
                            }),
                    guarded(id, [this, id, automatic](const BackendError& e) {
                      emailLoginFailed(id, e, automatic);
                    }));
}

// Only a refusal of the stored login deletes anything; the other two kinds keep it for the next
// try. Refused and TryLater explain themselves in the login form and so finish without the dialog,
// while Unreachable sets no text here and asks finishAttempt for the dialog.
void OnlineManager::emailLoginFailed(int id, const BackendError& error, bool automatic) {
  auto& refs = LoginScreenRefs::of(device());
  switch (classify(error)) {
    case FailureKind::Refused:
      if (automatic) {
        // The stored secret no longer opens the account: forget it and ask the player.
        spdlog::info("{}: the stored e-mail login was refused; asking for it again",
                     device().name());
        forgetPassword();
        // The address has to go together with the password: LoginWithEmailAccount decides by this
        // key, and while it exists the player's new input in the form would not be read.
        device().prefs().deleteKey(PrefsKeys::email_account);
        device().prefs().save();
        show(refs.splashCanvas, false);
        show(refs.loginCanvas, false);
        show(refs.idLoginDialog, true);
      }
      showText(refs.loginInvalidEmailorPassword, kInvalidCredentialsText);
      return finishAttempt(id, false, false);
    case FailureKind::TryLater:
      if (automatic) {
        show(refs.splashCanvas, false);
        show(refs.idLoginDialog, true);
      }
      showText(refs.loginInvalidEmailorPassword, kTryLaterText);
      return finishAttempt(id, false, false);
    case FailureKind::Unreachable:
      return finishAttempt(id, false, true);
  }
}

// Checks the form before beginAttempt, so bad input neither starts an attempt nor replaces a
// running one.
void OnlineManager::RegisterNewAccountWithID() {
  auto& refs = LoginScreenRefs::of(device());
  const std::string email = textOf(refs.regiterEmail);
  const std::string password = textOf(refs.registerPassword);
  const std::string nickname = textOf(refs.registerNickname);
  hideText(refs.registerInvalidInput);
  // The length is counted in code points, not bytes: six Cyrillic letters take 12 bytes in UTF-8
  // and pass, while three take 6 bytes and are refused.
  if (!rules::isValidEmail(email) || rules::codePointCount(password) < 6 || nickname.empty()) {
    showText(refs.registerInvalidInput, kInvalidInputText);
    return;
  }
  const int id = beginAttempt({});
  Backend* b = backend();
  if (!b) return finishAttempt(id, false, true);
  b->registerWithEmail(email, password, "",
                       guarded(id,
                               [this, id, email, password, nickname](const LoginResult& r) {
                                 storeLogin(r);
                                 auto& refs = LoginScreenRefs::of(device());
                                 show(refs.idRegisterDialog, false);
                                 Preferences& prefs = device().prefs();
                                 prefs.setString(PrefsKeys::email_account, email);
                                 prefs.setString(PrefsKeys::LoggedType, LoggedTypes::EmailAccount);
                                 prefs.save();
                                 keepPassword(password);
                                 GameManager::Instance().nameMy = nickname;
                                 showLoadingCanvas(device());
                                 // The account is passed as new without asking r.newlyCreated, so
                                 // it gets the starting values along with the nickname.
                                 writeProfile(
                                     id, true, false,
                                     [nickname](const UserData*) {
                                       return Changes{{"LoggedType", LoggedTypes::EmailAccount},
                                                      {MyPlayerData::PlayerName, nickname}};
                                     },
                                     [this, id] { startRealtime(id); });
                               }),
                       guarded(id, [this, id](const BackendError& e) {
                         auto& refs = LoginScreenRefs::of(device());
                         // Unless the server is unreachable, the backend's own message is shown,
                         // as it says more than a fixed text could. The form carries the text, so
                         // the attempt ends without the dialog.
                         const bool unreachable = classify(e) == FailureKind::Unreachable;
                         showText(refs.registerInvalidInput,
                                  unreachable ? kUnreachableText : e.message);
                         finishAttempt(id, false, false);
                       }));
}

// --- Recovery ------------------------------------------------------------------------------

void OnlineManager::resetPassword() {
  // Recovery is not a login attempt either: both of its steps work with a Ref test and report in
  // their own text fields. Success here opens the code dialog, whose fields setNewPassword reads.
  auto& refs = LoginScreenRefs::of(device());
  hideText(refs.resetPasswordInformationText);
  Backend* b = backend();
  if (!b) return showText(refs.resetPasswordInformationText, kUnreachableText);
  const std::string email = textOf(refs.resetPasswordEmail);
  Ref<OnlineManager> self = this;
  b->sendRecoveryEmail(
      email,
      [self] {
        if (!self) return;
        auto& refs = LoginScreenRefs::of(self->device());
        showText(refs.resetPasswordInformationText, kRecoveryMailSentText);
        // The mail carries a code: the next form takes it with the new password.
        show(refs.resetCodeDialog, true);
        hideText(refs.resetCodeInformationText);
      },
      [self](const BackendError& e) {
        if (!self) return;
        showText(LoginScreenRefs::of(self->device()).resetPasswordInformationText,
                 recoveryFailureText(e));
      });
}

void OnlineManager::setNewPassword() {
  auto& refs = LoginScreenRefs::of(device());
  hideText(refs.resetCodeInformationText);
  // The address comes from the first recovery form, not from the code form, so that field must
  // keep its text until the new password is sent.
  const std::string email = textOf(refs.resetPasswordEmail);
  const std::string code = textOf(refs.resetCode);
  const std::string password = textOf(refs.resetNewPassword);
  if (code.empty() || rules::codePointCount(password) < 6) {
    showText(refs.resetCodeInformationText, kInvalidInputText);
    return;
  }
  Backend* b = backend();
  if (!b) return showText(refs.resetCodeInformationText, kUnreachableText);
  Ref<OnlineManager> self = this;
  b->resetPassword(
      email, code, password,
      [self, email, password] {
        if (!self) return;
        auto& refs = LoginScreenRefs::of(self->device());
        // Straight into the login form, filled in: one tap logs in with the new password.
        show(refs.resetCodeDialog, false);
        show(refs.forgetPasswordDialog, false);
        show(refs.idLoginDialog, true);
        // The captured values are used rather than the fields' current text, so the password
        // filled in is the one the backend has just set.
        if (refs.loginEmail) refs.loginEmail->text = email;
        if (refs.loginPassword) refs.loginPassword->text = password;
        clear(refs.resetCode);
        clear(refs.resetNewPassword);
        showText(refs.loginInvalidEmailorPassword, kPasswordChangedText);
      },
      [self](const BackendError& e) {
        if (!self) return;
        showText(LoginScreenRefs::of(self->device()).resetCodeInformationText, resetFailureText(e));
      });
}

// --- Password keeping ----------------------------------------------------------------------

void OnlineManager::keepPassword(const std::string& password) {
  // The protected store is tried first, and its success erases the memory copy so that no older
  // password lingers there. With no store, or one that fails to take the password, memory is the
  // fallback.
  auto* store = device().service<CredentialStore>();
  if (store && store->store(PasswordKey, password)) {
    device().slot<MemoryCredentials>().secrets.erase(PasswordKey);
    return;
  }
  spdlog::warn("{}: no protected credential store; the password is kept for this run only",
               device().name());
  device().slot<MemoryCredentials>().secrets[PasswordKey] = password;
}

// Clears both places keepPassword can write to, because nothing records which of them took the
// password.
void OnlineManager::forgetPassword() {
  if (auto* store = device().service<CredentialStore>()) store->remove(PasswordKey);
  device().slot<MemoryCredentials>().secrets.erase(PasswordKey);
}

// Looks in the old preferences entry, then the protected store, then this run's memory, and
// returns the first hit. An empty string means none of them had it.
std::string OnlineManager::storedPassword() {
  Preferences& prefs = device().prefs();
  auto* store = device().service<CredentialStore>();
  // An earlier installation kept the password in the preferences: move it once, then delete it.
  if (prefs.hasKey(PrefsKeys::password)) {
    const std::string legacy = prefs.getString(PrefsKeys::password);
    // The old entry is deleted only after the store has taken the password, so a failed move loses
    // nothing: the value is still returned and the move is tried again at the next call.
    if (store && store->store(PasswordKey, legacy)) {
      prefs.deleteKey(PrefsKeys::password);
      prefs.save();
      spdlog::info("{}: moved the stored password into the protected store", device().name());
    }
    return legacy;
  }
  if (store)
    if (auto secret = store->load(PasswordKey)) return *secret;
  auto& memory = device().slot<MemoryCredentials>().secrets;
  auto it = memory.find(PasswordKey);
  return it == memory.end() ? std::string() : it->second;
}

}  // namespace zx::online
