/*
 * Turns backend messages into JSON body text and back, for either end of the HTTP exchange, since
 * requests and responses both have codecs in both directions. Outgoing, toBody picks the toJson
 * overload of the message and dumps the result to a string. Incoming, parseBody parses the text,
 * lets the matching fromJson fill a default T and returns either that value or an Error. The
 * functions share no state and need no order of calls.
 */
#pragma once
// JSON codec of the backend messages (protocol/backend_messages.h). Parsing never throws:
// malformed text, a missing field or a field of the wrong type gives Errc::InvalidRequest
// with a message naming the field. Unknown fields are ignored.

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

#include "protocol/backend_messages.h"

namespace zx::protocol::backend {

// Either a parsed value or the reason.
template <class T>
using Parsed = std::variant<T, Error>;

// toBody picks among these overloads by the static type of its argument. The message structs don't
// convert into one another, so a new message without its own overload fails to compile instead of
// being sent as another type.
nlohmann::json toJson(const Empty&);
nlohmann::json toJson(const LoginResponse&);
nlohmann::json toJson(const LinkSocialResponse&);
nlohmann::json toJson(const UserDataResponse&);
nlohmann::json toJson(const FriendsResponse&);
nlohmann::json toJson(const RealtimeTokenResponse&);
nlohmann::json toJson(const DevSocialTokenResponse&);
nlohmann::json toJson(const CoinsResponse&);
nlohmann::json toJson(const WheelSpinResponse&);
nlohmann::json toJson(const AdvertTicketResponse&);
nlohmann::json toJson(const PackPurchaseResponse&);
nlohmann::json toJson(const InitialCoinsRequest&);
nlohmann::json toJson(const WheelSpinRequest&);
nlohmann::json toJson(const AdvertTicketRequest&);
nlohmann::json toJson(const AdvertRewardRequest&);
nlohmann::json toJson(const PackPurchaseRequest&);
nlohmann::json toJson(const NamePhraseRequest&);
nlohmann::json toJson(const MatchRecordsResponse&);
nlohmann::json toJson(const MatchRecordsRequest&);
nlohmann::json toJson(const Error&);
nlohmann::json toJson(const LoginWithCustomIdRequest&);
nlohmann::json toJson(const RegisterRequest&);
nlohmann::json toJson(const LoginWithEmailRequest&);
nlohmann::json toJson(const LoginWithSocialRequest&);
nlohmann::json toJson(const SendRecoveryEmailRequest&);
nlohmann::json toJson(const ResetPasswordRequest&);
nlohmann::json toJson(const LinkSocialRequest&);
nlohmann::json toJson(const UpdateDisplayNameRequest&);
nlohmann::json toJson(const GetUserDataRequest&);
nlohmann::json toJson(const UpdateUserDataRequest&);
nlohmann::json toJson(const GetFriendsRequest&);
nlohmann::json toJson(const AddFriendRequest&);
nlohmann::json toJson(const RemoveFriendRequest&);
nlohmann::json toJson(const LogoutRequest&);
nlohmann::json toJson(const GetRealtimeTokenRequest&);
nlohmann::json toJson(const DevSocialTokenRequest&);

// fromJson(j, out): nullopt on success, else the reason. One overload per type above.
std::optional<Error> fromJson(const nlohmann::json& j, Empty& out);
std::optional<Error> fromJson(const nlohmann::json& j, LoginResponse& out);
std::optional<Error> fromJson(const nlohmann::json& j, LinkSocialResponse& out);
std::optional<Error> fromJson(const nlohmann::json& j, UserDataResponse& out);
std::optional<Error> fromJson(const nlohmann::json& j, FriendsResponse& out);
std::optional<Error> fromJson(const nlohmann::json& j, RealtimeTokenResponse& out);
std::optional<Error> fromJson(const nlohmann::json& j, DevSocialTokenResponse& out);
std::optional<Error> fromJson(const nlohmann::json& j, CoinsResponse& out);
std::optional<Error> fromJson(const nlohmann::json& j, WheelSpinResponse& out);
std::optional<Error> fromJson(const nlohmann::json& j, AdvertTicketResponse& out);
std::optional<Error> fromJson(const nlohmann::json& j, PackPurchaseResponse& out);
std::optional<Error> fromJson(const nlohmann::json& j, InitialCoinsRequest& out);
std::optional<Error> fromJson(const nlohmann::json& j, WheelSpinRequest& out);
std::optional<Error> fromJson(const nlohmann::json& j, AdvertTicketRequest& out);
std::optional<Error> fromJson(const nlohmann::json& j, AdvertRewardRequest& out);
std::optional<Error> fromJson(const nlohmann::json& j, PackPurchaseRequest& out);
std::optional<Error> fromJson(const nlohmann::json& j, NamePhraseRequest& out);
std::optional<Error> fromJson(const nlohmann::json& j, MatchRecordsResponse& out);
std::optional<Error> fromJson(const nlohmann::json& j, MatchRecordsRequest& out);
// Two errors meet here: out receives the error that the JSON describes, while the return value
// says why the JSON could not be read as one. A successful read of a failure reply therefore
// returns nullopt.
std::optional<Error> fromJson(const nlohmann::json& j, Error& out);
std::optional<Error> fromJson(const nlohmann::json& j, LoginWithCustomIdRequest& out);
std::optional<Error> fromJson(const nlohmann::json& j, RegisterRequest& out);
std::optional<Error> fromJson(const nlohmann::json& j, LoginWithEmailRequest& out);
std::optional<Error> fromJson(const nlohmann::json& j, LoginWithSocialRequest& out);
std::optional<Error> fromJson(const nlohmann::json& j, SendRecoveryEmailRequest& out);
std::optional<Error> fromJson(const nlohmann::json& j, ResetPasswordRequest& out);
std::optional<Error> fromJson(const nlohmann::json& j, LinkSocialRequest& out);
std::optional<Error> fromJson(const nlohmann::json& j, UpdateDisplayNameRequest& out);
std::optional<Error> fromJson(const nlohmann::json& j, GetUserDataRequest& out);
std::optional<Error> fromJson(const nlohmann::json& j, UpdateUserDataRequest& out);
std::optional<Error> fromJson(const nlohmann::json& j, GetFriendsRequest& out);
std::optional<Error> fromJson(const nlohmann::json& j, AddFriendRequest& out);
std::optional<Error> fromJson(const nlohmann::json& j, RemoveFriendRequest& out);
std::optional<Error> fromJson(const nlohmann::json& j, LogoutRequest& out);
std::optional<Error> fromJson(const nlohmann::json& j, GetRealtimeTokenRequest& out);
std::optional<Error> fromJson(const nlohmann::json& j, DevSocialTokenRequest& out);

// Parses a body text into T (an empty body counts as {}).
template <class T>
Parsed<T> parseBody(std::string_view body) {
  // Empty text is not valid JSON, so it is swapped for {} before the parser sees it. Only zero
  // length counts: a single space goes to the parser and fails. The nullptr means no parser
  // callback, and false makes bad text yield a discarded value instead of an exception.
  nlohmann::json j =
      body.empty() ? nlohmann::json::object() : nlohmann::json::parse(body, nullptr, false);
  // Only the syntax is settled here. Text such as [1] or null is valid JSON and passes, so the
  // shape is left to fromJson.
  if (j.is_discarded()) return Error{Errc::InvalidRequest, "body is not JSON"};
  T out{};
  // A failure drops the partly filled out and returns the second alternative of Parsed<T>. T must
  // not be Error itself: variant<Error, Error> can't choose an alternative for this return, so
  // parseBody<Error> would not compile.
  if (auto err = fromJson(j, out)) return *err;
  return out;
}
// The error of a failure reply; an unreadable body gives ServiceUnavailable with the text.
Error parseErrorBody(std::string_view body);

// The -1 gives one compact line, which leaves the indent character unused, and false keeps
// non-ASCII text as UTF-8 rather than escapes. The library's default error handler would throw on
// a broken byte sequence; replace writes U+FFFD in its place.
template <class T>
std::string toBody(const T& value) {
  // Invalid UTF-8 in a text is replaced rather than thrown on.
  return toJson(value).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace zx::protocol::backend
