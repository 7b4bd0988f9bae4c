// The test double other areas rely on: answers on the next frame, failure injection, public
// reads and a store shared between devices.
#include "tests/support/fake_backend.h"

#include "tests/session/session_fixture.h"

namespace zx {
namespace {

using FakeBackendTest = SessionTest;

// A request has two moments: the store changes during the call, while the callback waits for the
// next step. Code under test must therefore not expect its callback to have run when the call
// returns.
TEST_F(FakeBackendTest, AnswersArriveOnTheNextFrame) {
  bool done = false;
  backend->updateUserData({{"AvatarIndex", "1"}}, UserDataPermission::Public, [&] { done = true; },
                          {});
  EXPECT_FALSE(done);
  EXPECT_EQ(backend->value("me", "AvatarIndex"), "1") << "the store applies the request at once";
  step();
  EXPECT_TRUE(done);
}

TEST_F(FakeBackendTest, TheCoinKeysAreRefusedInAMergeAsByTheServer) {
  backend->addPlayer("me", {{"Coins", "5"}});
  std::string refused;
  // AvatarIndex would be accepted by itself. It travels with Coins to show that one refused key
  // stops the whole merge.
  backend->updateUserData({{"Coins", "1"}, {"AvatarIndex", "1"}}, UserDataPermission::Public, {},
                          [&](const BackendError& e) { refused = e.code; });
  step();
  EXPECT_EQ(refused, "Forbidden");
  EXPECT_EQ(backend->value("me", "Coins"), "5");
  EXPECT_FALSE(backend->value("me", "AvatarIndex")) << "nothing of a refused merge is written";
}

// One countdown serves all operations: failNext(2) is used up by the first updateUserData and by
// addFriend, so the third call goes through. The check for "Boom" in bad shows that addFriend
// failed by injection and not because "nobody" is unknown.
TEST_F(FakeBackendTest, FailNextCountsCallsOfAnyOperation) {
  int failures = 0, successes = 0;
  auto ok = [&] { ++successes; };
  auto bad = [&](const BackendError& e) {
    EXPECT_EQ(e.code, "Boom");
    ++failures;
  };
  backend->failNext(2, "Boom");
  backend->updateUserData({{"A", "1"}}, UserDataPermission::Public, ok, bad);
  backend->addFriend("nobody", ok, bad);
  backend->updateUserData({{"B", "2"}}, UserDataPermission::Public, ok, bad);
  step();
  EXPECT_EQ(failures, 2);
  EXPECT_EQ(successes, 1);
  EXPECT_EQ(backend->value("me", "A"), std::nullopt) << "a failed call changes nothing";
  EXPECT_EQ(backend->value("me", "B"), "2");
  // Failed calls are recorded too, in the order in which they were made.
  ASSERT_EQ(backend->calls().size(), 3u);
  EXPECT_TRUE(backend->calls()[0].failed && backend->calls()[1].failed &&
              !backend->calls()[2].failed);
}

TEST_F(FakeBackendTest, FailOperationForSomeCalls) {
  int failures = 0;
  // The failure is tied to the operation's name and to a count of 1, so the first token request
  // fails and the second is answered.
  backend->failOperation("getRealtimeToken", "Down", 1);
  std::string token;
  auto bad = [&](const BackendError&) { ++failures; };
  backend->getRealtimeToken(
      "app", [&](const std::string& t) { token = t; }, bad);
  backend->getRealtimeToken(
      "app", [&](const std::string& t) { token = t; }, bad);
  step();
  EXPECT_EQ(failures, 1);
  // The token is built from the logged-in player and the requested app, here "me" and "app", so a
  // test can predict it.
  EXPECT_EQ(token, "fake-token:me:app");
}

TEST_F(FakeBackendTest, DataCallsNeedALogin) {
  // The fixture starts with a player logged in, so the test has to log out first.
  backend->logout();
  std::string code;
  backend->getUserData(
      "", [](const UserData&) { FAIL(); }, [&](const BackendError& e) { code = e.code; });
  step();
  EXPECT_EQ(code, "NotAuthenticated");
}

// The flag decides what happens to an unknown id: false gives AccountNotFound, true creates the
// account. A second login with true finds the account of the first and returns the same player id
// with newlyCreated false.
TEST_F(FakeBackendTest, CustomIdLoginCreatesOnlyWhenAsked) {
  backend->logout();
  std::string code;
  LoginResult result;
  backend->loginWithCustomId(
      "device-1", false, [&](const LoginResult& r) { result = r; },
      [&](const BackendError& e) { code = e.code; });
  step();
  EXPECT_EQ(code, "AccountNotFound");
  backend->loginWithCustomId("device-1", true, [&](const LoginResult& r) { result = r; }, {});
  step();
  EXPECT_TRUE(result.newlyCreated);
  EXPECT_EQ(backend->playerId(), result.playerId);
  // A second result object is needed because the first one's id is compared with it below.
  LoginResult again;
  backend->loginWithCustomId("device-1", true, [&](const LoginResult& r) { again = r; }, {});
  step();
  EXPECT_FALSE(again.newlyCreated);
  EXPECT_EQ(again.playerId, result.playerId);
}

// The two clients have separate logins and call records on top of one store, so what "me" writes
// can be read by "you".
TEST_F(FakeBackendTest, TwoClientsShareOneStore) {
  EngineDevice& other = runtime.add(deviceConfig("other", 2));
  auto otherBackend = std::make_shared<testing::FakeBackend>(backend->sharedStore());
  other.provide<Backend>(otherBackend);
  otherBackend->loginAs("you");
  backend->updateUserData({{"AvatarIndex", "10"}}, UserDataPermission::Public, {}, {});
  backend->updateUserData({{"Hidden", "x"}}, UserDataPermission::Private, {}, {});
  UserData seen;
  {
    // The scope makes the other device current for its call and ends before step(), which runs
    // both devices.
    DeviceScope otherScope(other);
    otherBackend->getUserData("me", [&](const UserData& d) { seen = d; }, {});
  }
  // One step is enough, since both writes reached the store before the read was made.
  step();
  EXPECT_EQ(seen.at("AvatarIndex").value, "10");
  // A private key is left out of what another player reads, instead of being returned empty.
  EXPECT_EQ(seen.count("Hidden"), 0u);
  EXPECT_EQ(backend->count("getUserData"), 0) << "each client records its own calls";
}

}  // namespace
}  // namespace zx
