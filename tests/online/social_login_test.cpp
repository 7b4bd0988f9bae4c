// The social login and the account link through the social controller, on a scripted network.
#include <gtest/gtest.h>

#include "game/config/prefs_keys.h"
#include "game/menu/facebook_manager.h"
#include "tests/online/online_fixture.h"

namespace zx::testing {
namespace {

using menu::FacebookManager;

class SocialLogin : public OnlineTest {
 protected:
  // Adds the social network to the backend, room and chat that the base constructor has already
  // provided, before any screen is opened.
  SocialLogin() { device.provide<SocialClient>(social); }
  FacebookManager* facebook() { return FacebookManager::Instance(device); }
  void toMenu() {
    settle();
    readyRoom();
    frames(5);
  }
  void guestToMenu() {
    open();
    press(refs().guestLoginButton);
    toMenu();
    ASSERT_EQ(device.screens().current(), "MenuScene");
  }
  void link() {
    press("MenuCanvas/MainPanel/FacebookLinkButton");
    frames(4);
  }
  int coins() { return gm().myPlayerData.GetCoins(); }
  std::shared_ptr<FakeSocial> social = std::make_shared<FakeSocial>();
};

TEST_F(SocialLogin, ANewSocialAccountStartsWith20000CoinsAndTheNetworksPicture) {
  open();
  press(refs().facebookLoginButton);
  // No frame has run since the press, so the permissions are requested within the button's own
  // handler.
  EXPECT_EQ(social->permissionsAsked, (std::vector<std::string>{"public_profile", "email"}));
  toMenu();
  ASSERT_EQ(device.screens().current(), "MenuScene");
  const std::string id = online()->backendPlayerId;
  EXPECT_EQ(backend->value(id, "Coins"), "20000");
  EXPECT_EQ(backend->value(id, "AvatarIndex"), "fb");
  EXPECT_EQ(backend->value(id, "PlayerName"), "Ada");
  EXPECT_EQ(backend->value(id, "PlayerAvatarUrl"), "http://pictures.test/ada.png");
  EXPECT_EQ(pref(PrefsKeys::LoggedType), "Facebook");
  EXPECT_EQ(gm().facebookIDMy, "fb-1");
}

TEST_F(SocialLogin, TheBackendLoginWaitsForTheNameEvenWhenThePictureAnswersFirst) {
  social->holdAnswers = true;
  open();
  press(refs().facebookLoginButton);
  // Both requests are out at once, the name at index 0 and the picture at index 1. Answering index
  // 1 first gives the reversed order this test is about.
  ASSERT_EQ(social->held.size(), 2u);
  {
    DeviceScope scope(device);
    social->held[1]();  // the picture
  }
  frames(3);
  // With only the picture in, the backend login must not have started, since the name it needs for
  // the profile is still missing.
  EXPECT_EQ(backend->count("loginWithSocialToken"), 0);
  {
    DeviceScope scope(device);
    social->held[0]();  // the name
  }
  toMenu();
  EXPECT_EQ(backend->value(online()->backendPlayerId, "PlayerName"), "Ada");
}

TEST_F(SocialLogin, APictureErrorGoesOnWithoutAPicture) {
  social->pictureError = "picture service down";
  open();
  press(refs().facebookLoginButton);
  toMenu();
  EXPECT_EQ(device.screens().current(), "MenuScene");
  EXPECT_EQ(backend->value(online()->backendPlayerId, "PlayerAvatarUrl"), "");
}

TEST_F(SocialLogin, AFailedBackendLoginLeavesNoSocialLoginTypeBehind) {
  backend->failOperation("loginWithSocialToken");
  open();
  press(refs().facebookLoginButton);
  settle();
  EXPECT_TRUE(connectionLostShown());
  // The key itself has to be absent, not merely hold another value, because a stored "Facebook"
  // takes part in the decision made at the next start.
  EXPECT_FALSE(device.prefs().hasKey(PrefsKeys::LoggedType));
}

TEST_F(SocialLogin, ADevelopmentProviderGetsTheTypedNameBeforeTheLogin) {
  social->askName = true;
  open();
  press(refs().facebookLoginButton);
  ASSERT_TRUE(shown(facebook()->nameDialog));
  // The dialog comes before the network login, which goes ahead only once the name has been
  // confirmed with the button.
  EXPECT_FALSE(social->loggedIn);
  type(facebook()->nameInput, "Grace");
  press("FacebookManager/LoginNameDialog/Panel/LoginNameButton");
  EXPECT_EQ(social->loginName, "Grace");
  EXPECT_TRUE(social->loggedIn);
}

// The reward is the difference between the two balances: 5000 before the link and 20000 after it,
// so 15000.
TEST_F(SocialLogin, LinkingAGuestAddsTheRewardOncePerIdentity) {
  guestToMenu();
  ASSERT_EQ(coins(), 5000);
  link();
  EXPECT_EQ(coins(), 20000);
  EXPECT_EQ(backend->last("linkSocialAccount")->args.at(1), "");  // not forced
  EXPECT_EQ(pref(PrefsKeys::LoggedType), "Facebook");
  EXPECT_FALSE(shown(gm().FacebookLinkButton));
  EXPECT_EQ(gm().nameMy, "Ada");
  // The restored session links again straight away: no second network login, no match search.
  {
    DeviceScope scope(device);
    facebook()->FBLinkAccount();
  }
  frames(4);
  // The second link reaches the backend, as the count of two shows, but pays nothing. A reward for
  // each call would give 35000 here.
  EXPECT_EQ(coins(), 20000);
  EXPECT_EQ(backend->count("linkSocialAccount"), 2);
}

TEST_F(SocialLogin, AnIdentityOfAnotherAccountIsTakenOverOnlyWhenThePlayerSaysSoAndEarnsNothing) {
  // Another account holds the identity already.
  auto& other = backend->addPlayer("other");
  // The token is put on the other player's record, which the checks below read back, and also into
  // the store's set of held tokens, so the first link attempt leads to the question instead of
  // succeeding.
  other.socialToken = social->accessToken;
  backend->store().heldTokens.insert(social->accessToken);
  guestToMenu();
  link();
  ASSERT_TRUE(shown(facebook()->takeOverDialog));
  EXPECT_FALSE(connectionLostShown());
  press("FacebookManager/TakeOverDialog/Panel/TakeOverNo");
  frames(3);
  // Answering No sends no further request, and the token stays with the other account.
  EXPECT_EQ(backend->count("linkSocialAccount"), 1);
  EXPECT_EQ(backend->store().find("other")->socialToken, social->accessToken);

  link();
  press("FacebookManager/TakeOverDialog/Panel/TakeOverYes");
  frames(4);
  EXPECT_EQ(backend->last("linkSocialAccount")->args.at(1), "force");
  EXPECT_EQ(backend->store().find(online()->backendPlayerId)->socialToken, social->accessToken);
  // Taking over an identity does link it, but the balance stays at the guest's 5000, where a first
  // link of a free identity raises it to 20000.
  EXPECT_EQ(coins(), 5000);
  EXPECT_EQ(pref(PrefsKeys::LoggedType), "Facebook");
}

TEST_F(SocialLogin, ARestoredSessionLogsInAgainAtStart) {
  // An automatic login needs both the network session and the stored login type, and both are set
  // before open(). No button is pressed; the next test leaves the session out and ends on the
  // login canvas.
  social->loggedIn = true;
  device.prefs().setString(PrefsKeys::LoggedType, "Facebook");
  open();
  EXPECT_TRUE(shown(refs().splashCanvas));
  toMenu();
  EXPECT_EQ(device.screens().current(), "MenuScene");
  EXPECT_TRUE(facebook()->LoggedIn);
}

TEST_F(SocialLogin, AStoredSocialTypeWithoutASessionShowsTheLoginCanvas) {
  device.prefs().setString(PrefsKeys::LoggedType, "Facebook");
  open();
  frames(2);
  EXPECT_TRUE(shown(refs().loginCanvas));
  EXPECT_FALSE(shown(refs().splashCanvas));
}

TEST_F(SocialLogin, FriendsNamesAreHandedOverOnceAllAreIn) {
  guestToMenu();
  backend->addPlayer("f1", {{"PlayerName", "Bo"}});
  backend->addPlayer("f2", {{"PlayerName", "Cy"}});
  // The display names are set to the ids, so getting "Bo" and "Cy" back proves that the names come
  // from the PlayerName values.
  backend->store().find("f1")->displayName = "f1";
  backend->store().find("f2")->displayName = "f2";
  auto* me = backend->store().find(online()->backendPlayerId);
  me->friends = {"f1", "f2"};
  std::vector<std::vector<std::string>> handed;
  {
    DeviceScope scope(device);
    online()->GetBackendFriends([&](const auto& names, const auto&) { handed.push_back(names); });
  }
  frames(4);
  // One call with both names is expected, not one call for each friend as the answers come in.
  ASSERT_EQ(handed.size(), 1u);
  EXPECT_EQ(handed[0], (std::vector<std::string>{"Bo", "Cy"}));
  EXPECT_EQ(chat->watched, (std::vector<std::string>{"f1", "f2"}));
}

}  // namespace
}  // namespace zx::testing
