/*
 * Checks the JSON bodies exchanged with the backend in both directions. Requests and responses are
 * written with toBody() and read back with parseBody(), which returns either the value or an
 * Error. Errors travel as bodies of their own, through parseErrorBody(), and map to HTTP statuses.
 * Malformed input has to come back as an error value that names the problem.
 */
#include <gtest/gtest.h>

#include "protocol/backend_json.h"

namespace zx::protocol::backend {
namespace {

// On a failed parse this records the failure and returns a default T, so the caller's checks go on
// instead of std::get throwing.
template <class T>
T reparse(const T& value) {
  auto parsed = parseBody<T>(toBody(value));
  EXPECT_TRUE(std::holds_alternative<T>(parsed)) << toBody(value);
  return std::holds_alternative<T>(parsed) ? std::get<T>(parsed) : T{};
}

TEST(BackendJson, RequestsAndResponsesRoundTrip) {
  auto login = reparse(LoginResponse{"ABC", "ticket", true});
  EXPECT_EQ(login.playerId, "ABC");
  EXPECT_EQ(login.sessionTicket, "ticket");
  EXPECT_TRUE(login.newlyCreated);

  auto update = reparse(UpdateUserDataRequest{{{"Coins", "500"}, {"PlayerName", "Guest1"}}, false});
  EXPECT_EQ(update.data.at("Coins"), "500");
  EXPECT_FALSE(update.isPublic);

  auto data =
      reparse(UserDataResponse{"P", {{"Coins", {"10", 1234, true}}, {"Secret", {"x", 5, false}}}});
  EXPECT_EQ(data.data.at("Coins").lastUpdated, 1234);
  EXPECT_FALSE(data.data.at("Secret").isPublic);

  auto friends = reparse(FriendsResponse{{{"P2", "P2"}, {"P3", "Name"}}});
  ASSERT_EQ(friends.friends.size(), 2u);
  EXPECT_EQ(friends.friends[1].displayName, "Name");

  auto link = reparse(LinkSocialRequest{"dev.x.y", true});
  EXPECT_TRUE(link.forceLink);
  EXPECT_EQ(reparse(RegisterRequest{"a@b.cd", "secret1", "nick"}).username, "nick");
  EXPECT_EQ(reparse(GetRealtimeTokenRequest{"app"}).appId, "app");
  EXPECT_EQ(reparse(RealtimeTokenResponse{"t", 99}).expiresAt, 99);
}

TEST(BackendJson, ErrorCodesRoundTripByName) {
  // The loop relies on the codes being numbered without gaps from 0 and on ServiceUnavailable
  // being the last; a code added after it would not be tested.
  for (int i = 0; i <= static_cast<int>(Errc::ServiceUnavailable); ++i) {
    const auto code = static_cast<Errc>(i);
    EXPECT_EQ(parseErrorBody(toBody(Error{code, "m"})).code, code) << toString(code);
  }
  // A body that is not JSON at all, such as an HTML page, still gives a usable code.
  EXPECT_EQ(parseErrorBody("<html>").code, Errc::ServiceUnavailable);
  EXPECT_EQ(httpStatus(Errc::NotAuthenticated), 401);
  EXPECT_EQ(httpStatus(Errc::EmailTaken), 409);
  EXPECT_EQ(httpStatus(Errc::KeyTooLong), 400);
}

TEST(BackendJson, BadBodiesAreInvalidRequestValues) {
  struct Case {
    const char* body;
    const char* mentions;
  };
  // The cases go from the outside in: not JSON, not an object, a required field missing, that
  // field with the wrong type, and another field with the wrong type. The message has to mention
  // the part at fault.
  for (const Case& c : {Case{"{not json", "JSON"}, Case{"[1,2]", "object"}, Case{"{}", "customId"},
                        Case{R"({"customId": 5})", "customId"},
                        Case{R"({"customId": "x", "createAccount": "yes"})", "createAccount"}}) {
    auto parsed = parseBody<LoginWithCustomIdRequest>(c.body);
    ASSERT_TRUE(std::holds_alternative<Error>(parsed)) << c.body;
    EXPECT_EQ(std::get<Error>(parsed).code, Errc::InvalidRequest);
    EXPECT_NE(std::get<Error>(parsed).message.find(c.mentions), std::string::npos)
        << std::get<Error>(parsed).message;
  }
  auto data = parseBody<UpdateUserDataRequest>(R"({"data": {"Coins": 5}})");
  EXPECT_TRUE(std::holds_alternative<Error>(data)) << "non-text values are refused";
}

TEST(BackendJson, InvalidUtf8IsReplacedNotThrown) {
  std::string body;
  // The byte 0xFF never occurs in valid UTF-8, so it forces the writer to deal with text it cannot
  // encode as it is.
  EXPECT_NO_THROW(body = toBody(Error{Errc::InvalidRequest, std::string("bad \xff byte")}));
  EXPECT_FALSE(body.empty());
}

}  // namespace
}  // namespace zx::protocol::backend
