/*
 * Runs account requests against an in-process server core and checks the answers, the stored
 * accounts, the mails and the room and chat connections that follow from them. Requests go in as
 * typed structs through the fixture's helper, or as path, authorization header and JSON text
 * through routeBackend. A login or registration yields a session ticket, and later requests pass
 * that ticket along to act as its player. Core, store, mailer and clock are shared by the steps of
 * a test, so their order matters: tests move time by changing clock and make mail fail by setting
 * mailer.failing.
 */
#include "tests/server/core_fixture.h"

#include <cctype>

#include "protocol/backend_json.h"
#include "server/core/backend_router.h"
#include "protocol/byte_io.h"
#include "server/core/credentials.h"
#include "server/core/crypto_util.h"
#include "server/core/social.h"

namespace zx::server::testing {
namespace {

namespace bk = protocol::backend;

// Adds request helpers to the core fixture. A test wraps call in ok when it expects success and in
// code when it expects a refusal; both report a wrong outcome without ending the test, so later
// lines still run.
class BackendTest : public CoreTest {
 public:
  // The request's type selects the overload of handle, and the return type follows from it, so one
  // helper serves the different requests. Requests made before a login pass an empty ticket.
  template <class Req>
  auto call(const std::string& ticket, const Req& r) {
    return core.backend().handle(ticket, r);
  }
  // Returns a reference into o. When o is a temporary, as in ok(call(...)), that reference dies
  // with the full expression, so callers keep the result by value with auto and not with auto&.
  template <class T>
  static const T& ok(const Outcome<T>& o) {
    EXPECT_TRUE(std::holds_alternative<T>(o))
        << (std::holds_alternative<bk::Error>(o)
                ? std::string(bk::toString(std::get<bk::Error>(o).code)) + ": " +
                      std::get<bk::Error>(o).message
                : "");
    // Static, because the function returns a reference to it after an unexpected error; a local
    // would be gone by then. Returning it also keeps std::get from throwing on the wrong
    // alternative.
    static const T empty{};
    return std::holds_alternative<T>(o) ? std::get<T>(o) : empty;
  }
  // After an unexpected success this returns InvalidRequest. A test that expects exactly that code
  // still fails, because the EXPECT_TRUE has already recorded the failure.
  template <class T>
  static bk::Errc code(const Outcome<T>& o) {
    EXPECT_TRUE(std::holds_alternative<bk::Error>(o)) << "expected a failure";
    return std::holds_alternative<bk::Error>(o) ? std::get<bk::Error>(o).code
                                                : bk::Errc::InvalidRequest;
  }
  // The flag true lets the login create the account, so the first use of a device name in a test
  // makes a player and a repeated use finds the same player with a new ticket.
  bk::LoginResponse guest(const std::string& device) {
    return ok(call("", bk::LoginWithCustomIdRequest{device, true}));
  }
  // Signs with the secret the core under test is configured with, so the token is accepted. Its
  // expiry is 600 seconds ahead of the test clock, so a test that moves time further needs a new
  // one.
  std::string devToken(const std::string& subject) {
    return makeDevSocialToken(testSettings().accounts.devSocialSecret, subject, "Name",
                              clock + 600);
  }
};

TEST_F(BackendTest, CustomIdCreatesOnceThenFindsTheSameAccount) {
  auto first = guest("device-1");
  EXPECT_TRUE(first.newlyCreated);
  // The tests on display names depend on this length: they cut an id into halves of eight
  // characters and build look-alikes of sixteen.
  EXPECT_EQ(first.playerId.size(), 16u);
  auto again = guest("device-1");
  EXPECT_FALSE(again.newlyCreated);
  EXPECT_EQ(again.playerId, first.playerId);
  EXPECT_NE(again.sessionTicket, first.sessionTicket);
  // With creation switched off, an unknown device is reported instead of being given an account.
  EXPECT_EQ(code(call("", bk::LoginWithCustomIdRequest{"device-2", false})),
            bk::Errc::AccountNotFound);
  EXPECT_EQ(code(call("", bk::LoginWithCustomIdRequest{"", true})), bk::Errc::InvalidRequest);
}

TEST_F(BackendTest, EmailRegisterLoginAndBadPassword) {
  auto reg = ok(call("", bk::RegisterRequest{"ann@example.com", "secret1", "Ann"}));
  EXPECT_TRUE(reg.newlyCreated);
  auto login = ok(call("", bk::LoginWithEmailRequest{"ann@example.com", "secret1"}));
  EXPECT_EQ(login.playerId, reg.playerId);
  EXPECT_FALSE(login.newlyCreated);
  EXPECT_EQ(code(call("", bk::LoginWithEmailRequest{"ann@example.com", "secret2"})),
            bk::Errc::InvalidCredentials);
  // An address without an account gets the same code as a wrong password, so the answer does not
  // tell which addresses are registered.
  EXPECT_EQ(code(call("", bk::LoginWithEmailRequest{"bob@example.com", "secret1"})),
            bk::Errc::InvalidCredentials);
  EXPECT_EQ(code(call("", bk::RegisterRequest{"ann@example.com", "secret9", "Ann2"})),
            bk::Errc::EmailTaken);
  EXPECT_EQ(code(call("", bk::RegisterRequest{"new@example.com", "12345", "N"})),
            bk::Errc::InvalidPassword);
  EXPECT_EQ(code(call("", bk::RegisterRequest{"not-an-email", "secret1", "N"})),
            bk::Errc::InvalidEmail);
  // The stored credential is an Argon2id hash, never the password.
  auto cred = store.findByEmail("ann@example.com");
  // rfind with start position 0 can match at the very beginning or nowhere, so this is a test for
  // the prefix.
  EXPECT_EQ(cred.value.passwordHash.rfind("$argon2id$", 0), 0u);
  EXPECT_EQ(cred.value.passwordHash.find("secret1"), std::string::npos);
}

TEST_F(BackendTest, RecoveryMailAndPasswordReset) {
  ok(call("", bk::RegisterRequest{"ann@example.com", "secret1", "Ann"}));
  ok(call("", bk::SendRecoveryEmailRequest{"ann@example.com"}));
  ASSERT_EQ(mailer.sent.size(), 1u);
  const std::string& body = mailer.sent[0].body;
  // "code is " has eight characters, so at lands on the first character of the code, which runs up
  // to the next space. The mail text has to keep that wording for the tests to find it.
  const auto at = body.find("code is ") + 8;
  const std::string recoveryCode = body.substr(at, body.find(' ', at) - at);
  // The wrong code comes first on purpose: the real one must still work after it.
  EXPECT_EQ(code(call("", bk::ResetPasswordRequest{"ann@example.com", "wrong", "newpass1"})),
            bk::Errc::InvalidCredentials);
  ok(call("", bk::ResetPasswordRequest{"ann@example.com", recoveryCode, "newpass1"}));
  ok(call("", bk::LoginWithEmailRequest{"ann@example.com", "newpass1"}));
  EXPECT_EQ(code(call("", bk::ResetPasswordRequest{"ann@example.com", recoveryCode, "again12"})),
            bk::Errc::InvalidCredentials)
      << "a code works once";
  // Set last, since the steps above need the mail to arrive.
  mailer.failing = true;
  EXPECT_EQ(code(call("", bk::SendRecoveryEmailRequest{"ann@example.com"})),
            bk::Errc::ServiceUnavailable);
}

// Cuts the recovery code out of a mail. In "Your code is AB12 until", the phrase starts at 5, at
// becomes 13, the next space is at 17, and the four characters between them are "AB12".
std::string recoveryCodeIn(const MailMessage& mail) {
  const auto at = mail.body.find("code is ") + 8;
  return mail.body.substr(at, mail.body.find(' ', at) - at);
}

TEST_F(BackendTest, PasswordResetEndsTheOldSessions) {
  // Registration and login each hand out a ticket for the same account. The reset has to end both,
  // while the ticket of the unrelated player taken below must survive it.
  const auto before = ok(call("", bk::RegisterRequest{"ann@example.com", "secret1", "Ann"}));
  const auto again = ok(call("", bk::LoginWithEmailRequest{"ann@example.com", "secret1"}));
  const std::string other = guest("someone-else").sessionTicket;
  ok(call("", bk::SendRecoveryEmailRequest{"ann@example.com"}));
  ok(call("", bk::ResetPasswordRequest{"ann@example.com", recoveryCodeIn(mailer.sent.at(0)),
                                       "newpass1"}));
  // The clock has not moved, so these tickets are refused because the reset ended them. An
  // outlived ticket would answer SessionExpired instead.
  for (const auto& ticket : {before.sessionTicket, again.sessionTicket})
    EXPECT_EQ(code(call(ticket, bk::GetUserDataRequest{})), bk::Errc::NotAuthenticated);
  ok(call(other, bk::GetUserDataRequest{}));
  const auto fresh = ok(call("", bk::LoginWithEmailRequest{"ann@example.com", "newpass1"}));
  ok(call(fresh.sessionTicket, bk::GetUserDataRequest{}));
}

TEST_F(BackendTest, RecoveryMailHasACooldownAndEarlierCodesStayValid) {
  const std::int64_t cooldown = testSettings().accounts.recoveryCooldownSeconds;
  ok(call("", bk::RegisterRequest{"ann@example.com", "secret1", "Ann"}));
  ok(call("", bk::RegisterRequest{"bob@example.com", "secret1", "Bob"}));
  ok(call("", bk::SendRecoveryEmailRequest{"ann@example.com"}));
  // Remembered because the codes expire relative to their own mails, and the clock moves on twice
  // before the expiry is checked.
  const std::int64_t first = clock;
  // One second short of the cool-down, the last moment at which a second mail must still be
  // refused. The later step of one second reaches the boundary, where it must be sent.
  clock += cooldown - 1;
  EXPECT_EQ(code(call("", bk::SendRecoveryEmailRequest{"ann@example.com"})), bk::Errc::RateLimited);
  ok(call("", bk::SendRecoveryEmailRequest{"bob@example.com"}));  // the cool-down is per address
  ASSERT_EQ(mailer.sent.size(), 2u) << "nothing sent within the cool-down";
  clock += 1;
  ok(call("", bk::SendRecoveryEmailRequest{"ann@example.com"}));
  ASSERT_EQ(mailer.sent.size(), 3u);
  // Index 1 is the other address's mail, so the two codes of this account are at 0 and 2.
  const std::string older = recoveryCodeIn(mailer.sent[0]), newer = recoveryCodeIn(mailer.sent[2]);

  // Exactly the lifetime after the first mail, the older code is already refused. The newer one
  // was sent one cool-down later and so has that many seconds left.
  clock = first + RecoveryCodes::kTtlSeconds;
  EXPECT_EQ(code(call("", bk::ResetPasswordRequest{"ann@example.com", older, "newpass1"})),
            bk::Errc::InvalidCredentials)
      << "each code expires an hour after its own mail";
  ok(call("", bk::ResetPasswordRequest{"ann@example.com", newer, "newpass1"}));
  ok(call("", bk::LoginWithEmailRequest{"ann@example.com", "newpass1"}));
}

TEST_F(BackendTest, ANewRecoveryMailDoesNotVoidTheCodeAlreadySent) {
  ok(call("", bk::RegisterRequest{"ann@example.com", "secret1", "Ann"}));
  ok(call("", bk::SendRecoveryEmailRequest{"ann@example.com"}));
  // Moves just far enough for a second mail. Both codes are then well within their lifetime, so a
  // refusal below comes from use and not from age.
  clock += testSettings().accounts.recoveryCooldownSeconds;
  ok(call("", bk::SendRecoveryEmailRequest{"ann@example.com"}));
  ASSERT_EQ(mailer.sent.size(), 2u);
  ok(call("",
          bk::ResetPasswordRequest{"ann@example.com", recoveryCodeIn(mailer.sent[0]), "newpass1"}));
  // The second code was not used itself; the successful reset with the first one ended it too.
  EXPECT_EQ(code(call("", bk::ResetPasswordRequest{"ann@example.com",
                                                   recoveryCodeIn(mailer.sent[1]), "newpass2"})),
            bk::Errc::InvalidCredentials)
      << "a used code voids the others";
}

TEST_F(BackendTest, AFailedRecoveryMailStartsNoCooldown) {
  ok(call("", bk::RegisterRequest{"ann@example.com", "secret1", "Ann"}));
  mailer.failing = true;
  EXPECT_EQ(code(call("", bk::SendRecoveryEmailRequest{"ann@example.com"})),
            bk::Errc::ServiceUnavailable);
  mailer.failing = false;
  // The clock stands still between the two attempts, so this succeeds only if the failed one left
  // no cool-down behind.
  ok(call("", bk::SendRecoveryEmailRequest{"ann@example.com"}));
  // The test mailer records a mail even when it reports failure, so index 0 holds the code that
  // was taken back and index 1 the one that was delivered.
  EXPECT_EQ(code(call("", bk::ResetPasswordRequest{"ann@example.com",
                                                   recoveryCodeIn(mailer.sent[0]), "newpass1"})),
            bk::Errc::InvalidCredentials)
      << "the code of the failed mail was taken back";
  ok(call("",
          bk::ResetPasswordRequest{"ann@example.com", recoveryCodeIn(mailer.sent[1]), "newpass1"}));
}

TEST_F(BackendTest, UserDataHasAPerPlayerCapOnKeysAndBytes) {
  const auto& limits = testSettings().accounts;
  const std::string keys = guest("keys").sessionTicket;
  // A new account holds its coins and pack lists already.
  const auto before = ok(call(keys, bk::GetUserDataRequest{})).data;
  // Counts keys as the service should, starting from those a new account already has. The expected
  // outcome of each batch is worked out from this number.
  std::size_t held = before.size();
  bk::UpdateUserDataRequest batch;
  // Running one batch size past the cap makes sure a refusal is reached even if the account
  // started with no keys. Keys left in an unfilled last batch are not sent.
  for (std::size_t i = 0; i < limits.maxKeysPerPlayer + limits.maxKeysPerUpdate; ++i) {
    batch.data["k" + std::to_string(i)] = "v";
    if (batch.data.size() < limits.maxKeysPerUpdate) continue;
    // The keys in a batch are new, so each adds to the total. With a cap of 1000, batches of 100
    // and 2 keys at the start, nine batches would reach 902 and the tenth, making 1002, would have
    // to be refused whole.
    const bool fits = held + batch.data.size() <= limits.maxKeysPerPlayer;
    const auto out = call(keys, batch);
    if (fits) {
      ok(out);
      held += batch.data.size();
    } else {
      EXPECT_EQ(code(out), bk::Errc::TooManyKeys) << "each update is small, the total is not";
    }
    batch.data.clear();
  }
  // A refused batch must leave nothing behind, not even the part that would have fitted, so the
  // stored count equals the accepted keys.
  EXPECT_EQ(ok(call(keys, bk::GetUserDataRequest{})).data.size(), held);
  // Shows that the loop really came within one batch of the cap; otherwise the refusal branch
  // might not have run.
  EXPECT_GT(held + limits.maxKeysPerUpdate, limits.maxKeysPerPlayer);

  // A second account, so that the keys stored above do not count towards the byte cap.
  const std::string bytes = guest("bytes").sessionTicket;
  const auto start = ok(call(bytes, bk::GetUserDataRequest{})).data;
  const std::string value(limits.maxValueBytes, 'x');
  std::size_t stored = 0, i = 0;
  // Both the key's and the value's length count towards the cap, including those of the records a
  // new account starts with.
  for (const auto& [k, rec] : start) stored += k.size() + rec.value.size();
  // No bound is needed: stored grows in every round, whatever the service answers, until the next
  // value would pass the cap and the loop breaks.
  for (;; ++i) {
    const std::string key = "big" + std::to_string(i);
    const auto out = call(bytes, bk::UpdateUserDataRequest{{{key, value}}, true});
    if (stored + key.size() + value.size() > limits.maxUserDataBytesPerPlayer) {
      EXPECT_EQ(code(out), bk::Errc::TooManyKeys);
      break;
    }
    ok(out);
    stored += key.size() + value.size();
  }
  // i is the index of the refused key, which equals the number of big values accepted before it.
  EXPECT_EQ(ok(call(bytes, bk::GetUserDataRequest{})).data.size(), i + start.size());
  ok(call(bytes, bk::UpdateUserDataRequest{{{"big0", "small"}},
                                           true}));  // replacing within the cap still works
}

TEST_F(BackendTest, SocialLoginAndLinkWithAndWithoutForce) {
  auto viaSocial = ok(call("", bk::LoginWithSocialRequest{devToken("fb-1"), true}));
  EXPECT_TRUE(viaSocial.newlyCreated);
  EXPECT_EQ(ok(call("", bk::LoginWithSocialRequest{devToken("fb-1"), true})).playerId,
            viaSocial.playerId);
  // One character appended to a good token must spoil it. The next check uses a well-formed token
  // signed with a different secret.
  EXPECT_EQ(code(call("", bk::LoginWithSocialRequest{devToken("fb-1") + "x", true})),
            bk::Errc::InvalidSocialToken);
  EXPECT_EQ(code(call("", bk::LoginWithSocialRequest{makeDevSocialToken("other-secret-xxxxxxx",
                                                                        "fb-1", "", clock + 60),
                                                     true})),
            bk::Errc::InvalidSocialToken);

  auto g = guest("device-1");
  // The identity already belongs to the account made by the social login, so a link without force
  // is refused and leaves it there.
  EXPECT_EQ(code(call(g.sessionTicket, bk::LinkSocialRequest{devToken("fb-1"), false})),
            bk::Errc::SocialLinkedElsewhere);
  ok(call(g.sessionTicket, bk::LinkSocialRequest{devToken("fb-1"), true}));
  EXPECT_EQ(ok(call("", bk::LoginWithSocialRequest{devToken("fb-1"), true})).playerId, g.playerId)
      << "the forced link moved the identity";
  ok(call(g.sessionTicket, bk::LinkSocialRequest{devToken("fb-2"), false}));
  // Creation is off here, so a released identity shows up as AccountNotFound instead of quietly
  // getting a new account.
  EXPECT_EQ(code(call("", bk::LoginWithSocialRequest{devToken("fb-1"), false})),
            bk::Errc::AccountNotFound)
      << "one identity per provider: the new link replaced the old";
}

TEST_F(BackendTest, UserDataPublicReadsOwnWritesAndLimits) {
  auto a = guest("A"), b = guest("B");
  // The flag after the data marks the written records as public. The three updates together cover
  // a public write, a private one, and an overwrite that must leave the other keys alone.
  ok(call(a.sessionTicket,
          bk::UpdateUserDataRequest{{{"AvatarIndex", "500"}, {"PlayerName", "Ann"}}, true}));
  ok(call(a.sessionTicket, bk::UpdateUserDataRequest{{{"Hidden", "x"}}, false}));
  ok(call(a.sessionTicket, bk::UpdateUserDataRequest{{{"AvatarIndex", "400"}}, true}));

  // An empty player id means the caller's own data, which includes the private records.
  auto own = ok(call(a.sessionTicket, bk::GetUserDataRequest{""}));
  EXPECT_EQ(own.data.at("AvatarIndex").value, "400") << "merge keeps the last write";
  EXPECT_EQ(own.data.at("PlayerName").value, "Ann") << "merge keeps untouched keys";
  EXPECT_TRUE(own.data.count("Hidden"));

  auto seen = ok(call(b.sessionTicket, bk::GetUserDataRequest{a.playerId}));
  EXPECT_EQ(seen.data.at("AvatarIndex").value, "400");
  EXPECT_FALSE(seen.data.count("Hidden")) << "private records stay private";
  EXPECT_EQ(code(call(b.sessionTicket, bk::GetUserDataRequest{"NOSUCHPLAYER"})),
            bk::Errc::PlayerNotFound);

  // b's update lands in b's data only: the request has no target to abuse.
  ok(call(b.sessionTicket, bk::UpdateUserDataRequest{{{"AvatarIndex", "999999"}}, true}));
  EXPECT_EQ(ok(call(a.sessionTicket, bk::GetUserDataRequest{""})).data.at("AvatarIndex").value,
            "400");

  // The refused sizes here are one past what the last update of this test stores: 65 against 64
  // characters for a key, and 16385 against 16384 bytes for a value.
  EXPECT_EQ(
      code(call(a.sessionTicket, bk::UpdateUserDataRequest{{{std::string(65, 'k'), "v"}}, true})),
      bk::Errc::KeyTooLong);
  EXPECT_EQ(code(call(a.sessionTicket,
                      bk::UpdateUserDataRequest{{{"k", std::string(16 * 1024 + 1, 'v')}}, true})),
            bk::Errc::ValueTooLong);
  std::map<std::string, std::string> many;
  for (int i = 0; i < 101; ++i) many["k" + std::to_string(i)] = "v";
  EXPECT_EQ(code(call(a.sessionTicket, bk::UpdateUserDataRequest{many, true})),
            bk::Errc::TooManyKeys);
  EXPECT_FALSE(ok(call(a.sessionTicket, bk::GetUserDataRequest{""})).data.count("k0"))
      << "refused updates write nothing";
  // Sent after the refusals, so it also shows that they did not leave the account unable to write.
  ok(call(a.sessionTicket,
          bk::UpdateUserDataRequest{{{std::string(64, 'k'), std::string(16 * 1024, 'v')}}, true}));
}

TEST_F(BackendTest, TicketsAreCheckedOnEveryRequest) {
  auto a = guest("A");
  EXPECT_EQ(code(call("", bk::GetUserDataRequest{})), bk::Errc::NotAuthenticated);
  EXPECT_EQ(code(call("forged", bk::GetFriendsRequest{})), bk::Errc::NotAuthenticated);
  // One second past the lifetime. A ticket that was once good answers SessionExpired, while the
  // made-up one above answers NotAuthenticated.
  clock += testSettings().accounts.sessionTtlSeconds + 1;
  EXPECT_EQ(code(call(a.sessionTicket, bk::UpdateUserDataRequest{{{"Coins", "1"}}, true})),
            bk::Errc::SessionExpired);
  EXPECT_EQ(code(call(a.sessionTicket, bk::GetRealtimeTokenRequest{"app"})),
            bk::Errc::SessionExpired);
  EXPECT_FALSE(store.findSession(a.sessionTicket).ok()) << "the store keeps digests, not tickets";
}

TEST_F(BackendTest, FriendsAndDisplayNames) {
  auto a = guest("A"), b = guest("B"), c = guest("C");
  // A player may carry their own id as display name, and the friend list below has to show it.
  ok(call(b.sessionTicket, bk::UpdateDisplayNameRequest{b.playerId}));
  EXPECT_EQ(code(call(b.sessionTicket, bk::UpdateDisplayNameRequest{""})),
            bk::Errc::InvalidDisplayName);
  ok(call(a.sessionTicket, bk::AddFriendRequest{b.playerId}));
  ok(call(a.sessionTicket, bk::AddFriendRequest{c.playerId}));
  ok(call(a.sessionTicket, bk::AddFriendRequest{b.playerId}));  // twice is once
  EXPECT_EQ(code(call(a.sessionTicket, bk::AddFriendRequest{"NOSUCHPLAYER"})),
            bk::Errc::PlayerNotFound);
  EXPECT_EQ(code(call(a.sessionTicket, bk::AddFriendRequest{a.playerId})),
            bk::Errc::InvalidRequest);
  // The checks below rely on the order in which friends were added: b comes first, and its
  // repeated request neither adds a second entry nor moves it.
  auto list = ok(call(a.sessionTicket, bk::GetFriendsRequest{})).friends;
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].playerId, b.playerId);
  EXPECT_EQ(list[0].displayName, b.playerId);
  ok(call(a.sessionTicket, bk::RemoveFriendRequest{b.playerId}));
  EXPECT_EQ(ok(call(a.sessionTicket, bk::GetFriendsRequest{})).friends.size(), 1u);
}

TEST_F(BackendTest, RealtimeTokenOpensTheRoomServiceForItsPlayerOnly) {
  auto a = guest("A");
  auto t = ok(call(a.sessionTicket, bk::GetRealtimeTokenRequest{kApp}));
  EXPECT_GT(t.expiresAt, clock);
  EXPECT_EQ(code(call(a.sessionTicket, bk::GetRealtimeTokenRequest{""})), bk::Errc::InvalidAppId);

  // The token is bound to the player it was issued for. The first connection names that player and
  // is let in; the second presents the same token under another id and must be closed.
  RoomConn mine, stolen;
  core.rooms().receive(core.rooms().open(mine),
                       rm::Connect{kApp, "1.4", a.playerId, a.playerId, t.token});
  EXPECT_TRUE(mine.has<rm::Connected>());
  core.rooms().receive(core.rooms().open(stolen),
                       rm::Connect{kApp, "1.4", "SOMEONEELSE", "x", t.token});
  EXPECT_TRUE(stolen.closed);
}

TEST_F(BackendTest, RouterSpeaksHttpAndJson) {
  auto r = routeBackend(core.backend(), bk::LoginWithCustomIdRequest::kPath, "",
                        R"({"customId": "dev-1", "createAccount": true})");
  ASSERT_EQ(r.status, 200) << r.body;
  auto login = std::get<bk::LoginResponse>(bk::parseBody<bk::LoginResponse>(r.body));
  EXPECT_TRUE(login.newlyCreated);

  auto noTicket = routeBackend(core.backend(), bk::GetFriendsRequest::kPath, "", "{}");
  EXPECT_EQ(noTicket.status, 401);
  EXPECT_EQ(bk::parseErrorBody(noTicket.body).code, bk::Errc::NotAuthenticated);

  // The body leaves out the public flag, so this also shows that the flag is optional in JSON.
  auto update = routeBackend(core.backend(), bk::UpdateUserDataRequest::kPath,
                             "Bearer " + login.sessionTicket, R"({"data": {"AvatarIndex": "5"}})");
  EXPECT_EQ(update.status, 200) << update.body;
  // The scheme is written in lower case here. The answer is 400 and not 401, so the ticket was
  // accepted and the refusal is about the broken body.
  auto bad = routeBackend(core.backend(), bk::UpdateUserDataRequest::kPath,
                          "bearer " + login.sessionTicket, "{oops");
  EXPECT_EQ(bad.status, 400);
  EXPECT_EQ(routeBackend(core.backend(), "/v1/nothing", "", "{}").status, 404);
  EXPECT_EQ(
      routeBackend(core.backend(), bk::DevSocialTokenRequest::kPath, "", R"({"subject": "s"})")
          .status,
      200);
  EXPECT_TRUE(isBackendRoute(bk::RegisterRequest::kPath));
}

// A caller without a valid ticket learns nothing about what a route expects.
TEST_F(BackendTest, TicketsAreCheckedBeforeTheFields) {
  const auto a = guest("A");
  for (const std::string_view path :
       {bk::LinkSocialRequest::kPath, bk::UpdateDisplayNameRequest::kPath,
        bk::WheelSpinRequest::kPath, bk::AdvertTicketRequest::kPath, bk::AdvertRewardRequest::kPath,
        bk::PackPurchaseRequest::kPath, bk::NamePhraseRequest::kPath,
        bk::UpdateUserDataRequest::kPath, bk::AddFriendRequest::kPath,
        bk::GetRealtimeTokenRequest::kPath}) {
    // The first body lacks the required fields and the second is not JSON. With a valid ticket
    // these would be errors of the request; with a bogus one both must end in 401, so the ticket
    // is looked at before the body.
    for (const std::string body : {"{}", "{oops"}) {
      auto r = routeBackend(core.backend(), path, "Bearer bogus", body);
      EXPECT_EQ(r.status, 401) << path << " " << body;
      EXPECT_EQ(bk::parseErrorBody(r.body).code, bk::Errc::NotAuthenticated) << path;
    }
    // This holds because each listed route has at least one required field. A route that accepts
    // an empty object does not belong in the list.
    EXPECT_EQ(routeBackend(core.backend(), path, "Bearer " + a.sessionTicket, "{}").status, 400)
        << path << ": with a ticket the missing fields are named";
  }
}

TEST_F(BackendTest, MatchRecordLimitsOutsideTheirRangeAreRefused) {
  const auto a = guest("A");
  // The accepted range is 1 to 50, tried at both ends and one step outside them; leaving the limit
  // out, as below, is allowed too.
  for (const auto& [limit, status] :
       std::vector<std::pair<int, int>>{{0, 400}, {-1, 400}, {51, 400}, {1, 200}, {50, 200}}) {
    auto r =
        routeBackend(core.backend(), bk::MatchRecordsRequest::kPath, "Bearer " + a.sessionTicket,
                     "{\"limit\": " + std::to_string(limit) + "}");
    EXPECT_EQ(r.status, status) << limit << " " << r.body;
  }
  EXPECT_EQ(routeBackend(core.backend(), bk::MatchRecordsRequest::kPath,
                         "Bearer " + a.sessionTicket, "{}")
                .status,
            200);
}

TEST_F(BackendTest, AnAnswerOfMatchRecordsStopsBeforeItsByteBound) {
  const auto a = guest("A");
  // Each record carries 921,600 bytes of property text, so two come to about 1.84 million bytes
  // and three to about 2.76 million. The request asks for up to 50 and four exist, so the byte
  // bound and not the count ends the answer.
  for (int i = 0; i < 4; ++i) {
    MatchRecord record;
    record.matchId = "match-" + std::to_string(i);
    record.startedAt = clock + i;
    record.members = {a.playerId};
    record.seats = 2;
    record.properties["bt"] = std::string(900 * 1024, 'x');
    core.backend().keepMatch(record);
  }
  const auto outcome = call(a.sessionTicket, bk::MatchRecordsRequest{50});
  EXPECT_EQ(ok(outcome).records.size(), 2u) << "two records of 0.9 MB fit under 2 MB, a third not";
}

TEST_F(BackendTest, AnUnknownEMailLooksLikeAKnownOneToWhoeverAsks) {
  ok(call("", bk::RegisterRequest{"ann@example.com", "secret1", "Ann"}));
  for (const char* email : {"ann@example.com", "nobody@example.com"}) {
    SCOPED_TRACE(email);
    // Taken anew for each address, since the check below compares the increase. An unknown address
    // has no stored hash, and skipping the work for it would show in the response time.
    const auto checks = core.backend().passwordChecks();
    EXPECT_EQ(code(call("", bk::LoginWithEmailRequest{email, "wrong-1"})),
              bk::Errc::InvalidCredentials);
    EXPECT_EQ(core.backend().passwordChecks(), checks + 1)
        << "one password hash either way, so the same time";

    mailer.failing = true;
    EXPECT_EQ(code(call("", bk::SendRecoveryEmailRequest{email})), bk::Errc::ServiceUnavailable);
    mailer.failing = false;
    // The failed mail was recorded as well, so it is removed to leave exactly the next one at
    // index 0. The clock stands still, so the resend also needs the failure to have started no
    // cool-down.
    mailer.sent.clear();
    ok(call("", bk::SendRecoveryEmailRequest{email}));
    EXPECT_EQ(code(call("", bk::SendRecoveryEmailRequest{email})), bk::Errc::RateLimited);
    ASSERT_EQ(mailer.sent.size(), 1u);
    EXPECT_EQ(mailer.sent[0].to, email);
    EXPECT_EQ(code(call("", bk::ResetPasswordRequest{email, "000000000000", "newpass1"})),
              bk::Errc::InvalidCredentials);
  }
  // Only the mailbox learns the difference.
  EXPECT_NE(mailer.sent[0].body.find("no account uses it"), std::string::npos)
      << mailer.sent[0].body;
  // The unregistered address comes last in the loop, and the mails before it were cleared, so
  // index 0 is the mail sent to that address. It says there is no account and carries no code.
  EXPECT_EQ(mailer.sent[0].body.find("code is"), std::string::npos);
}

TEST_F(BackendTest, StrangersWrongRecoveryCodesDoNotVoidTheOwnersCode) {
  ok(call("", bk::RegisterRequest{"ann@example.com", "secret1", "Ann"}));
  ok(call("", bk::SendRecoveryEmailRequest{"ann@example.com"}));
  // The guesses all name the owner's address, so a limit on wrong attempts per address or per code
  // would show up here or in the owner's reset that follows.
  for (int i = 0; i < 50; ++i)
    ASSERT_EQ(code(call("", bk::ResetPasswordRequest{"ann@example.com", "guess" + std::to_string(i),
                                                     "stolen1"})),
              bk::Errc::InvalidCredentials);
  ok(call("", bk::ResetPasswordRequest{"ann@example.com", recoveryCodeIn(mailer.sent.at(0)),
                                       "newpass1"}));
  ok(call("", bk::LoginWithEmailRequest{"ann@example.com", "newpass1"}));
}

TEST_F(BackendTest, AnEMailAddressIsOneAccountWhateverTheCaseOfItsLetters) {
  const auto reg = ok(call("", bk::RegisterRequest{"Mixed.x@Example.com", "secret1", "M"}));
  // The store is asked for the lower-case spelling, although the registration used mixed case.
  EXPECT_TRUE(store.findByEmail("mixed.x@example.com").ok()) << "stored folded";
  EXPECT_EQ(ok(call("", bk::LoginWithEmailRequest{"MIXED.X@example.COM", "secret1"})).playerId,
            reg.playerId);
  EXPECT_EQ(code(call("", bk::RegisterRequest{"mixed.X@example.com", "secret2", "M"})),
            bk::Errc::EmailTaken);
  ok(call("", bk::SendRecoveryEmailRequest{"MIXED.x@EXAMPLE.com"}));
  // The mail was requested under another spelling, yet the cool-down counts for this one, so
  // changing the case does not get a second mail.
  EXPECT_EQ(code(call("", bk::SendRecoveryEmailRequest{"mixed.x@example.com"})),
            bk::Errc::RateLimited)
      << "one cool-down for every spelling";
  ok(call("", bk::ResetPasswordRequest{"Mixed.X@Example.Com", recoveryCodeIn(mailer.sent.at(0)),
                                       "newpass1"}));
  ok(call("", bk::LoginWithEmailRequest{"mixed.x@example.com", "newpass1"}));
}

TEST_F(BackendTest, AnAddressStoredUnfoldedBesideItsFoldedTwinKeepsItsOwnAccount) {
  // Both could be registered before addresses were folded.
  const std::string hash = PasswordHasher(1, 8192).hash("legacy1").value();
  // Written straight into the store, because a registration would fold the address to lower case.
  // The two accounts get different passwords, so each login below also proves which account was
  // matched.
  ASSERT_EQ(store.createAccount(
                NewAccount{"LEGACYUPPER00001", 0, "", "aBc@example.com", hash, "", "", ""}),
            StoreStatus::Ok);
  const auto folded = ok(call("", bk::RegisterRequest{"abc@example.com", "folded1", "F"}));
  // The exact spelling has to win over the folded one here, or this login would be checked against
  // the other account's password.
  EXPECT_EQ(ok(call("", bk::LoginWithEmailRequest{"aBc@example.com", "legacy1"})).playerId,
            "LEGACYUPPER00001");
  // This spelling is stored nowhere as typed, so the lookup falls back to the folded address.
  EXPECT_EQ(ok(call("", bk::LoginWithEmailRequest{"ABC@example.com", "folded1"})).playerId,
            folded.playerId);
}

TEST_F(BackendTest, DisplayNamesCannotPassForAnotherPlayerOrHideText) {
  const auto a = guest("A"), b = guest("B");
  // The first three rows must pass, including the caller's own id. "0123456789ABCDEF" is refused
  // although the test created no player with it: sixteen hex digits are enough.
  const std::vector<std::pair<std::string, bool>> cases = {
      {a.playerId, true},
      {"Ann the Bold", true},
      {"Åsa 😀", true},
      {b.playerId, false},
      {"0123456789ABCDEF", false},  // the shape of a player id
      {"An\nn", false},
      {"An\x7fn", false},
      {"An\u0085n", false},  // C1 control
      {"\u202Enna", false},  // right-to-left override
      {"An\u2066n", false},  // isolate
      {"An\u200Bn", false},  // zero-width space
      {"An\uFEFFn", false},  // byte order mark
      {"An\xC3", false},     // cut UTF-8
      {"", false},
      {std::string(65, 'x'), false},
  };
  // The names are set on the same account one after another, so an accepted name must not hinder
  // the next case.
  for (const auto& [name, allowed] : cases) {
    auto out = call(a.sessionTicket, bk::UpdateDisplayNameRequest{name});
    if (allowed)
      ok(out);
    else
      EXPECT_EQ(code(out), bk::Errc::InvalidDisplayName) << name;
  }
}

// A name another player's screen would show as a player id, or as nothing.
TEST_F(BackendTest, LookAlikesOfPlayerIdsAndBlankNamesAreRefused) {
  const auto a = guest("A"), b = guest("B");
  const std::string id = b.playerId;
  auto lower = [](std::string s) {
    // tolower takes an int that must be representable as unsigned char; the cast keeps a negative
    // char from being passed.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  };
  auto fullWidth = [](const std::string& s) {
    std::string out;
    for (char c : s) {  // U+FF10.. for 0-9, U+FF21.. for A-F: EF BC 90 + offset
      // '0' is 0x30, which gives U+FF10 and the bytes EF BC 90; 'A' is 0x41, which gives U+FF21
      // and EF BC A1. These code points lie between U+0800 and U+FFFF, so the three-byte form of
      // UTF-8 fits them.
      const unsigned cp = 0xFF00 + static_cast<unsigned char>(c) - 0x20;
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return out;
  };
  // Puts the extra character between the two halves of the id, where trimming the ends would not
  // remove it.
  auto inside = [&](const std::string& insert) { return id.substr(0, 8) + insert + id.substr(8); };
  // The rows with Cyrillic letters need not spell b's real first characters, so it is the look of
  // an id that is refused and not just one particular id. The last rows would appear as empty
  // space.
  const std::vector<std::string> refused = {
      lower(id),
      " " + id,
      id + " ",
      id.substr(1),
      id + "A",
      fullWidth(id),
      "\u0410\u0412\u0421\u0415" + id.substr(4),  // Cyrillic capitals A, V, S, E
      "\u0430\u0441\u0435" + id.substr(3),        // Cyrillic small a, s, e
      inside("\u00A0"),                           // no-break space
      inside("\u034F"),                           // combining grapheme joiner
      inside("\u2028"),                           // line separator
      inside("\u3164"),                           // Hangul filler
      inside("\uFE0F"),                           // variation selector
      inside("\U000E0041"),                       // tag letter A
      "OI23456789ABCDEF",                         // letters O and I for digits 0 and 1
      "\u3164",
      "\u3164\u3164",
      "\u2800",
      " ",
      "   ",
  };
  for (const auto& name : refused)
    EXPECT_EQ(code(call(a.sessionTicket, bk::UpdateDisplayNameRequest{name})),
              bk::Errc::InvalidDisplayName)
        << name;
  // The check must not go too far: ordinary names in other scripts pass, and so do hex strings of
  // 8 and 20 characters, whose lengths are well away from an id's sixteen.
  for (const std::string name :
       {"Ann the Bold", "Ölçü", "\u0410\u043D\u043D\u0430", "DEADBEEF", "0123456789ABCDEF0123"})
    ok(call(a.sessionTicket, bk::UpdateDisplayNameRequest{name}));
}

TEST_F(BackendTest, PlayerNameMustBePrintable) {
  const std::string t = guest("A").sessionTicket;
  // PlayerName travels as user data and not through the display-name request, so it is checked
  // there too, with InvalidRequest as the answer.
  for (const std::string name : {"An\u202En", "An\u200Bn", "An\nn", "An\u0085n"})
    EXPECT_EQ(code(call(t, bk::UpdateUserDataRequest{{{"PlayerName", name}}, true})),
              bk::Errc::InvalidRequest)
        << name;
  ok(call(t, bk::UpdateUserDataRequest{{{"PlayerName", "Guest12345678"}}, true}));
  ok(call(t, bk::UpdateUserDataRequest{{{"PlayerName", ""}}, true}));  // the editor may save none
  ok(call(t, bk::UpdateUserDataRequest{{{"Bio", "line\nbreak"}}, true}));  // other values: any text
}

TEST_F(BackendTest, RequestsOutsideTheDocumentedRangesAreRefused) {
  const auto a = guest("A");
  const std::string t = a.sessionTicket;
  EXPECT_EQ(code(call(t, bk::UpdateUserDataRequest{{}, true})), bk::Errc::InvalidRequest)
      << "zero keys";
  // A tab inside a key is refused, whereas control characters in the value of an ordinary key are
  // accepted.
  EXPECT_EQ(code(call(t, bk::UpdateUserDataRequest{{{"Co\tins", "1"}}, true})),
            bk::Errc::InvalidRequest);
  EXPECT_EQ(code(call(t, bk::RemoveFriendRequest{"NOSUCHPLAYER"})), bk::Errc::PlayerNotFound);
  EXPECT_EQ(code(call(t, bk::RemoveFriendRequest{a.playerId})), bk::Errc::InvalidRequest);
  ok(call(t, bk::RemoveFriendRequest{
                 guest("B").playerId}));  // an existing player who is no friend: nothing to do
  EXPECT_EQ(code(call("", bk::LoginWithCustomIdRequest{"dev\nice", true})),
            bk::Errc::InvalidRequest);
  // The address and the password are acceptable, so the refusal is about the hidden direction mark
  // in the name.
  EXPECT_EQ(code(call("", bk::RegisterRequest{"u@example.com", "secret1", "U\u202E"})),
            bk::Errc::InvalidUsername);
}

TEST_F(BackendTest, TextThatIsNotUtf8IsRefusedAsNotJson) {
  // The first body has a cut sequence and the second the bytes of a surrogate. The third is plain
  // ASCII, but its escape stands for a lone surrogate, so the check has to cover decoded escapes
  // as well as raw bytes.
  for (const std::string body : {"{\"customId\": \"dev\xC3\"}", "{\"customId\": \"\xED\xA0\x80\"}",
                                 "{\"customId\": \"\\ud800\"}"}) {
    auto r = routeBackend(core.backend(), bk::LoginWithCustomIdRequest::kPath, "", body);
    EXPECT_EQ(r.status, 400) << body;
    EXPECT_EQ(bk::parseErrorBody(r.body).code, bk::Errc::InvalidRequest) << body;
  }
}

TEST_F(BackendTest, AnEmptyUserDataValueIsKeptAsAnEmptyValue) {
  const std::string t = guest("A").sessionTicket;
  ok(call(t, bk::UpdateUserDataRequest{{{"PlayerName", "5"}}, true}));
  // Saving an empty text replaces the value and keeps the key; it must not act as a deletion.
  ok(call(t, bk::UpdateUserDataRequest{{{"PlayerName", ""}}, true}));
  const auto data = ok(call(t, bk::GetUserDataRequest{})).data;
  ASSERT_EQ(data.count("PlayerName"), 1u);
  EXPECT_EQ(data.at("PlayerName").value, "");
}

TEST_F(BackendTest, FriendshipGoesOneWay) {
  const auto a = guest("A"), b = guest("B");
  ok(call(a.sessionTicket, bk::AddFriendRequest{b.playerId}));
  EXPECT_EQ(ok(call(a.sessionTicket, bk::GetFriendsRequest{})).friends.size(), 1u);
  EXPECT_TRUE(ok(call(b.sessionTicket, bk::GetFriendsRequest{})).friends.empty());
}

// What a room and a chat Connect with `token` got back: Connected, or the closing reason.
std::string connectWith(ServerCore& core, const std::string& player, const std::string& token) {
  // The same token is offered to both services, to the chat under an app id other than the one it
  // was issued for.
  RoomConn room;
  core.rooms().receive(core.rooms().open(room), rm::Connect{kApp, "1.4", player, player, token});
  ChatConn chat;
  core.chat().receive(core.chat().open(chat),
                      ch::Connect{"chat-app", "1.4", player, player, token});
  const std::string roomSaw =
      room.has<rm::Connected>() ? "connected" : room.last<rm::Error>().message;
  const std::string chatSaw =
      chat.has<ch::Connected>() ? "connected" : chat.last<ch::Error>().message;
  // Rooms and chat must judge a token alike, down to the wording of the reason, so returning one
  // of the two results is enough.
  EXPECT_EQ(roomSaw, chatSaw);
  return roomSaw;
}

TEST_F(BackendTest, LogoutEndsTheTicketAndTheRealtimeTokensIssuedBefore) {
  const auto a = guest("A"), b = guest("B");
  // The same device name leads to the same player, so this is a second ticket for a's account, and
  // the logout with the first must not end it.
  const auto secondDevice = ok(call("", bk::LoginWithCustomIdRequest{"A", true}));
  const std::string before = ok(call(a.sessionTicket, bk::GetRealtimeTokenRequest{kApp})).token;
  const std::string others = ok(call(b.sessionTicket, bk::GetRealtimeTokenRequest{kApp})).token;
  ok(call(a.sessionTicket, bk::LogoutRequest{}));
  EXPECT_EQ(code(call(a.sessionTicket, bk::GetUserDataRequest{})), bk::Errc::NotAuthenticated);
  EXPECT_EQ(code(call(a.sessionTicket, bk::LogoutRequest{})), bk::Errc::NotAuthenticated);
  EXPECT_EQ(connectWith(core, a.playerId, before), "token ended by a logout or password change");
  EXPECT_EQ(connectWith(core, b.playerId, others), "connected") << "other players keep theirs";
  // The other device's ticket stays and gets tokens that work.
  const std::string after =
      ok(call(secondDevice.sessionTicket, bk::GetRealtimeTokenRequest{kApp})).token;
  // The test clock has not moved since the logout, so issue times in seconds could not tell this
  // token from the ended one.
  EXPECT_EQ(connectWith(core, a.playerId, after), "connected");
}

TEST_F(BackendTest, APasswordResetEndsTheRealtimeTokensIssuedBeforeEvenAcrossARestart) {
  const auto reg = ok(call("", bk::RegisterRequest{"ann@example.com", "secret1", "Ann"}));
  const std::string before = ok(call(reg.sessionTicket, bk::GetRealtimeTokenRequest{kApp})).token;
  ok(call("", bk::SendRecoveryEmailRequest{"ann@example.com"}));
  ok(call("", bk::ResetPasswordRequest{"ann@example.com", recoveryCodeIn(mailer.sent.at(0)),
                                       "newpass1"}));
  EXPECT_EQ(connectWith(core, reg.playerId, before), "token ended by a logout or password change");

  // A new core over the same store keeps nothing the first one held in memory, so it can refuse
  // the old token only through what was stored. The lambda shares the test's clock, so both cores
  // see the same time.
  ServerCore restarted{testSettings(), store, mailer, [this] { return clock; }};
  EXPECT_EQ(connectWith(restarted, reg.playerId, before),
            "token ended by a logout or password change");
  const auto login =
      ok(restarted.backend().handle("", bk::LoginWithEmailRequest{"ann@example.com", "newpass1"}));
  // The ticket comes from the restarted core, and its token must be accepted there: the stored
  // state ends old tokens without blocking new ones.
  const auto fresh =
      ok(restarted.backend().handle(login.sessionTicket, bk::GetRealtimeTokenRequest{kApp}));
  EXPECT_EQ(connectWith(restarted, reg.playerId, fresh.token), "connected");
}

TEST_F(BackendTest, TokensFromBeforeEpochsStillConnect) {
  const auto a = guest("A");
  // The claims of the first token form: version 1 without an epoch.
  std::vector<std::uint8_t> claims;
  // The writer appends to claims, so the fields must be written in this order and completely
  // before the bytes are signed: version, player, app, expiry.
  protocol::ByteWriter w(claims);
  w.u8(1);
  w.text(a.playerId);
  w.text(kApp);
  w.i64(clock + 600);
  const std::string legacy = crypto::signedText(kSecret, claims);
  EXPECT_EQ(connectWith(core, a.playerId, legacy), "connected");
  // A token without an epoch works while its player has not logged out, and one logout ends it
  // like the newer tokens.
  ok(call(a.sessionTicket, bk::LogoutRequest{}));
  EXPECT_EQ(connectWith(core, a.playerId, legacy), "token ended by a logout or password change");
}

}  // namespace
}  // namespace zx::server::testing
