// The backend client over the in-memory network, through the real router and accounts.
#include <gtest/gtest.h>

#include "tests/services/rig.h"

namespace zx::services::testing {
namespace {

// The state of one request: pending while done is false and error is empty, then finished by
// whichever callback arrives.
struct Outcome {
  bool done = false;
  std::optional<BackendError> error;
  // Also true on failure, so a wait on it ends as soon as the request fails and the test can
  // report the code, rather than running until the wait gives up.
  bool finished() const { return done || error; }
};

// Builds the error callback for a request. It keeps references to both arguments, so the Outcome
// has to outlive the request; the tests ensure this by waiting for finished() before it goes out
// of scope.
BackendFailed into(Outcome& o, FrameCheck& frame) {
  return [&o, &frame](const BackendError& e) {
    // Notes where the callback runs; tests later expect misplacedCallbacks() to be zero.
    frame.check();
    o.error = e;
  };
}

// Follows one account through creation, a write and a read, a second login with the same custom
// id, and a read by a stranger.
TEST(Backend, LoginUpdateAndGetRoundTrip) {
  Rig rig;
  Phone& a = rig.add("a");
  LoginResult first;
  Outcome o;
  a.call([&] {
    a.backend().loginWithCustomId(
        "guid-1", true,
        [&](const LoginResult& r) {
          a.frame.check();
          first = r;
          o.done = true;
        },
        into(o, a.frame));
  });
  ASSERT_TRUE(rig.runUntil([&] { return o.finished(); }));
  // Must precede the use of first, which keeps its default values if the login failed.
  ASSERT_FALSE(o.error) << o.error->code;
  EXPECT_TRUE(first.newlyCreated);
  EXPECT_EQ(a.backend().playerId(), first.playerId);

  // Written and read back in one frame: the read must not overtake the write.
  UserData data;
  // Separate outcomes for the two requests, so the wait below ends only when both are answered and
  // a failure can be told apart.
  Outcome wrote, read;
  a.call([&] {
    a.backend().updateUserData(
        {{"AvatarIndex", "1500"}, {"PlayerName", "Guest01234567"}}, UserDataPermission::Public,
        [&] {
          a.frame.check();
          wrote.done = true;
        },
        into(wrote, a.frame));
    a.backend().getUserData(
        "",
        [&](const UserData& d) {
          a.frame.check();
          data = d;
          read.done = true;
        },
        into(read, a.frame));
  });
  ASSERT_TRUE(rig.runUntil([&] { return wrote.finished() && read.finished(); }));
  ASSERT_FALSE(wrote.error);
  ASSERT_FALSE(read.error);
  EXPECT_EQ(data.at("AvatarIndex").value, "1500");
  EXPECT_EQ(data.at("PlayerName").value, "Guest01234567");

  // Another phone reads the public profile; the same custom id logs in to the same account.
  Phone& b = rig.add("b");
  LoginResult again;
  Outcome o2;
  // Same custom id on a different phone: the account is found, not created, so newlyCreated is
  // false and the player id is the one from the first phone.
  b.backend().loginWithCustomId(
      "guid-1", true, [&](const LoginResult& r) { again = r, o2.done = true; }, into(o2, b.frame));
  ASSERT_TRUE(rig.runUntil([&] { return o2.finished(); }));
  EXPECT_FALSE(again.newlyCreated);
  EXPECT_EQ(again.playerId, first.playerId);
  Phone& c = rig.add("c");
  // The third phone logs in to an account of its own, so the read below crosses accounts. It names
  // the first player's id explicitly and sees the data because it was written as Public.
  rig.login(c);
  UserData seen;
  Outcome o3;
  c.backend().getUserData(
      first.playerId, [&](const UserData& d) { seen = d, o3.done = true; }, into(o3, c.frame));
  ASSERT_TRUE(rig.runUntil([&] { return o3.finished(); }));
  EXPECT_EQ(seen.at("AvatarIndex").value, "1500");
  EXPECT_EQ(rig.misplacedCallbacks(), 0);
}

// Runs the failing requests one after another on a single phone. None of them logs it in, so a row
// cannot change the starting point of the next.
TEST(Backend, FailuresCarryTheServersCode) {
  Rig rig;
  Phone& a = rig.add("a");
  struct Case {
    const char* name;
    // The row receives the backend, outcome and frame check as arguments, which lets a fresh
    // Outcome be passed in for each run.
    std::function<void(Backend&, Outcome&, FrameCheck&)> run;
    std::string code;
  };
  std::vector<Case> cases = {
      {"not logged in",
       [](Backend& b, Outcome& o, FrameCheck& f) {
         b.getFriendsList([&](const auto&) { o.done = true; }, into(o, f));
       },
       "NotAuthenticated"},
      {"unknown e-mail",
       [](Backend& b, Outcome& o, FrameCheck& f) {
         b.loginWithEmail(
             "nobody@example.com", "secret1", [&](const auto&) { o.done = true; }, into(o, f));
       },
       "InvalidCredentials"},
      {"bad e-mail on register",
       [](Backend& b, Outcome& o, FrameCheck& f) {
         b.registerWithEmail(
             "Not An Email", "secret1", "", [&](const auto&) { o.done = true; }, into(o, f));
       },
       "InvalidEmail"},
  };
  for (auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    // Fresh for each row. The callbacks refer to it, and the wait below keeps it alive until one
    // of them has run.
    Outcome o;
    a.call([&] { tc.run(a.backend(), o, a.frame); });
    EXPECT_FALSE(o.finished());  // never answered inside the call
    ASSERT_TRUE(rig.runUntil([&] { return o.finished(); }));
    // Stops if the request unexpectedly succeeded, since the next line reads the error's code.
    ASSERT_TRUE(o.error);
    EXPECT_EQ(o.error->code, tc.code);
  }
  EXPECT_EQ(rig.misplacedCallbacks(), 0);
}

// Covers an e-mail account from registration to a later login, with a friendship in between. B has
// to log in first, because its player id is needed both as its display name and as the friend to
// add.
TEST(Backend, EmailAccountAndFriends) {
  Rig rig;
  Phone& a = rig.add("a");
  Phone& b = rig.add("b");
  rig.login(b);
  Outcome reg;
  LoginResult account;
  a.backend().registerWithEmail(
      "player@example.com", "secret1", "",
      [&](const LoginResult& r) {
        account = r;
        reg.done = true;
      },
      into(reg, a.frame));
  ASSERT_TRUE(rig.runUntil([&] { return reg.finished(); }));
  ASSERT_FALSE(reg.error) << reg.error->code;

  Outcome name, added, listed;
  std::vector<FriendInfo> friends;
  b.backend().updateDisplayName(
      b.playerId, [&] { name.done = true; }, into(name, b.frame));
  a.backend().addFriend(
      b.playerId, [&] { added.done = true; }, into(added, a.frame));
  // The two requests come from different phones, so nothing orders them against each other. Both
  // must finish before the list is fetched, or the display name could still be missing from it.
  ASSERT_TRUE(rig.runUntil([&] { return name.finished() && added.finished(); }));
  a.backend().getFriendsList(
      [&](const std::vector<FriendInfo>& f) { friends = f, listed.done = true; },
      into(listed, a.frame));
  ASSERT_TRUE(rig.runUntil([&] { return listed.finished(); }));
  ASSERT_EQ(friends.size(), 1u);
  EXPECT_EQ(friends[0].playerId, b.playerId);
  EXPECT_EQ(friends[0].displayName, b.playerId);

  // Logs in again on the phone that registered; the player id must be that of the registration,
  // which shows that no second account was made.
  Outcome login;
  a.backend().loginWithEmail(
      "player@example.com", "secret1",
      [&](const LoginResult& r) {
        EXPECT_EQ(r.playerId, account.playerId);
        login.done = true;
      },
      into(login, a.frame));
  ASSERT_TRUE(rig.runUntil([&] { return login.finished(); }));
  EXPECT_FALSE(login.error);
}

TEST(Backend, SocialLoginLinkAndRecoveryMail) {
  Rig rig;
  Phone& guest = rig.add("guest");
  rig.login(guest);
  // A single token is used throughout, so linking and the later login refer to the same identity.
  const std::string token = rig.net.devSocialToken("fb-42", "Ada");

  // The guest links the social identity; a later social login reaches the same account.
  // Only the identity's first link earns the reward; linking it again does not.
  for (bool expectFirst : {true, false}) {
    Outcome linked;
    LinkResult result;
    guest.backend().linkSocialAccount(
        token, false, [&](const LinkResult& r) { result = r, linked.done = true; },
        into(linked, guest.frame));
    ASSERT_TRUE(rig.runUntil([&] { return linked.finished(); }));
    ASSERT_FALSE(linked.error) << linked.error->code;
    EXPECT_EQ(result.firstLink, expectFirst);
  }
  Phone& other = rig.add("other");
  LoginResult social;
  Outcome o;
  other.backend().loginWithSocialToken(
      token, true, [&](const LoginResult& r) { social = r, o.done = true; }, into(o, other.frame));
  ASSERT_TRUE(rig.runUntil([&] { return o.finished(); }));
  ASSERT_FALSE(o.error) << o.error->code;
  // The login happens on a phone that never used the guest's account before, so only the link can
  // have led it to the guest's player id.
  EXPECT_EQ(social.playerId, guest.playerId);
  EXPECT_FALSE(social.newlyCreated);

  Outcome reg, sent, unknown;
  // Gives the address an account before recovery is asked for, so that the two recovery requests
  // below differ in just that respect.
  other.backend().registerWithEmail(
      "ada@example.com", "secret1", "", [&](const auto&) { reg.done = true; },
      into(reg, other.frame));
  ASSERT_TRUE(rig.runUntil([&] { return reg.finished(); }));
  other.backend().sendRecoveryEmail(
      "ada@example.com", [&] { sent.done = true; }, into(sent, other.frame));
  other.backend().sendRecoveryEmail(
      "nobody@example.com", [&] { unknown.done = true; }, into(unknown, other.frame));
  // Waits for both answers before the mailbox is read; the checks below expect the mails in the
  // order of the requests.
  ASSERT_TRUE(rig.runUntil([&] { return sent.finished() && unknown.finished(); }));
  EXPECT_TRUE(sent.done);
  // An address without an account is answered alike; only its mailbox hears there is none.
  EXPECT_TRUE(unknown.done);
  ASSERT_EQ(rig.net.mailer().sent.size(), 2u);
  EXPECT_EQ(rig.net.mailer().sent[0].to, "ada@example.com");
  // The phrase marks a mail that carries a recovery code. It must be in the first mail and absent
  // from the second, although both callers got the same answer.
  EXPECT_NE(rig.net.mailer().sent[0].body.find("code is"), std::string::npos);
  EXPECT_EQ(rig.net.mailer().sent[1].to, "nobody@example.com");
  EXPECT_EQ(rig.net.mailer().sent[1].body.find("code is"), std::string::npos);
  EXPECT_EQ(rig.misplacedCallbacks(), 0);
}

}  // namespace
}  // namespace zx::services::testing
