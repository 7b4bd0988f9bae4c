/*
 * Converts the backend's request, response and error structs to and from JSON. Each toJson writes
 * its struct as an object; the matching fromJson fills a caller's struct through a local Fields
 * reader and returns an Error, or nullopt when the object was accepted. Reading can stop halfway,
 * so a struct is meaningful only after nullopt. Keys nobody asks for are ignored, and omitted
 * optional keys leave the struct's existing value in place. One name table ties error codes to
 * their wire text in both directions, and parseErrorBody uses it to turn a failed reply's body
 * back into an Error.
 */
#include "protocol/backend_json.h"

#include <array>
#include <utility>

namespace zx::protocol::backend {
namespace {

using nlohmann::json;

// Searched in both directions, so each name must stay unique. The size is written out: with a
// larger number than there are rows, the spare rows would hold null names, and the string
// comparison in fromString would then read a null pointer.
constexpr std::array<std::pair<Errc, const char*>, 23> kNames{{
    {Errc::InvalidRequest, "InvalidRequest"},
    {Errc::NotAuthenticated, "NotAuthenticated"},
    {Errc::SessionExpired, "SessionExpired"},
    {Errc::InvalidCredentials, "InvalidCredentials"},
    {Errc::InvalidEmail, "InvalidEmail"},
    {Errc::InvalidPassword, "InvalidPassword"},
    {Errc::InvalidUsername, "InvalidUsername"},
    {Errc::InvalidDisplayName, "InvalidDisplayName"},
    {Errc::EmailTaken, "EmailTaken"},
    {Errc::AccountNotFound, "AccountNotFound"},
    {Errc::PlayerNotFound, "PlayerNotFound"},
    {Errc::InvalidSocialToken, "InvalidSocialToken"},
    {Errc::SocialLinkedElsewhere, "SocialLinkedElsewhere"},
    {Errc::KeyTooLong, "KeyTooLong"},
    {Errc::ValueTooLong, "ValueTooLong"},
    {Errc::TooManyKeys, "TooManyKeys"},
    {Errc::InvalidAppId, "InvalidAppId"},
    {Errc::Forbidden, "Forbidden"},
    {Errc::RouteNotFound, "RouteNotFound"},
    {Errc::RateLimited, "RateLimited"},
    {Errc::ServiceUnavailable, "ServiceUnavailable"},
    {Errc::NotEnoughCoins, "NotEnoughCoins"},
    {Errc::AlreadyUsed, "AlreadyUsed"},
}};

// Reads fields of one object; the first problem wins and is reported once.
class Fields {
 public:
  // Keeps a reference, not a copy, so the JSON must outlive the reader. A value that is not an
  // object sets the error here, which turns every later read into a no-op.
  explicit Fields(const json& j) : j_(j) {
    if (!j.is_object()) err_ = Error{Errc::InvalidRequest, "expected a JSON object"};
  }
  // Every typed reader goes through here. Once an error is set it returns null, so callers can
  // list their fields without checking after each one. The returned pointer refers into the JSON
  // being read.
  const json* find(const char* name, bool required) {
    if (err_) return nullptr;
    auto it = j_.find(name);
    // An explicit null counts as absent: {"username": null} reads like {} for an optional field
    // and gives "missing field" for a required one.
    if (it == j_.end() || it->is_null()) {
      if (required) err_ = Error{Errc::InvalidRequest, std::string("missing field ") + name};
      return nullptr;
    }
    return &*it;
  }
  // Overwrites the error without looking, unlike fail(). The first problem still wins because
  // callers come here only after find() or array() returned a value, which means no error was set.
  void wrongType(const char* name, const char* type) {
    err_ = Error{Errc::InvalidRequest, std::string("field ") + name + " must be " + type};
  }
  // Required unless the caller says otherwise. On absence or a wrong type, out is not touched, so
  // the struct's default survives.
  void text(const char* name, std::string& out, bool required = true) {
    if (const json* v = find(name, required)) {
      if (v->is_string())
        out = v->get_ref<const std::string&>();
      else
        wrongType(name, "a string");
    }
  }
  // Optional by default, the reverse of text() and integer(): a missing flag keeps the value
  // already in the struct. Numbers such as 0 or 1 are refused.
  void flag(const char* name, bool& out, bool required = false) {
    if (const json* v = find(name, required)) {
      if (v->is_boolean())
        out = v->get<bool>();
      else
        wrongType(name, "a boolean");
    }
  }
  void integer(const char* name, std::int64_t& out, bool required = true) {
    if (const json* v = find(name, required)) {
      // True for signed and unsigned JSON integers but not for floating point, so 5 is accepted
      // while 5.0 and "5" are refused.
      if (v->is_number_integer())
        out = v->get<std::int64_t>();
      else
        wrongType(name, "an integer");
    }
  }
  // Always required, though an empty object is fine. Entries are added to out without clearing it,
  // and those before a non-string value stay there when the read fails.
  void textMap(const char* name, std::map<std::string, std::string>& out) {
    if (const json* v = find(name, true)) {
      if (!v->is_object()) return wrongType(name, "an object of strings");
      for (auto it = v->begin(); it != v->end(); ++it) {
        if (!it.value().is_string()) return wrongType(name, "an object of strings");
        out[it.key()] = it.value().get<std::string>();
      }
    }
  }
  // Returns null both for a missing field and for a wrong type, with the error set in either case,
  // so a caller can return error() straight away. Elements are left for the caller to check.
  const json* array(const char* name) {
    const json* v = find(name, true);
    if (v && !v->is_array()) {
      wrongType(name, "an array");
      return nullptr;
    }
    return v;
  }
  std::optional<Error>& error() { return err_; }
  // For checks made after the fields are read: an earlier problem is kept and the new one dropped.
  void fail(Error e) {
    if (!err_) err_ = std::move(e);
  }

 private:
  const json& j_;
  std::optional<Error> err_;
};

}  // namespace

const char* toString(Errc code) {
  for (const auto& [c, n] : kNames)
    if (c == code) return n;
  // A code without a row in the table is sent as the general InvalidRequest.
  return "InvalidRequest";
}

// Exact, case-sensitive match. When the name is unknown, code keeps its old value.
bool fromString(const std::string& name, Errc& code) {
  for (const auto& [c, n] : kNames)
    if (name == n) {
      code = c;
      return true;
    }
  return false;
}

// Several codes share a status, so the status alone does not identify the error; the name in the
// body does. For example EmailTaken and NotEnoughCoins both give 409.
int httpStatus(Errc code) {
  switch (code) {
    case Errc::NotAuthenticated:
    case Errc::SessionExpired:
    case Errc::InvalidCredentials:
    case Errc::InvalidSocialToken:
      return 401;
    case Errc::Forbidden:
      return 403;
    case Errc::AccountNotFound:
    case Errc::PlayerNotFound:
    case Errc::RouteNotFound:
      return 404;
    case Errc::EmailTaken:
    case Errc::SocialLinkedElsewhere:
    case Errc::NotEnoughCoins:
    case Errc::AlreadyUsed:
      return 409;
    case Errc::RateLimited:
      return 429;
    case Errc::ServiceUnavailable:
      return 503;
    // Codes not listed above, such as InvalidEmail or KeyTooLong, count as bad input from the
    // client. A new code lands here too until it gets its own case.
    default:
      return 400;
  }
}

// ---- responses ----
json toJson(const Empty&) { return json::object(); }
// No fields to read, but the body must still be an object: {} passes, [] or null does not.
std::optional<Error> fromJson(const json& j, Empty&) {
  Fields f(j);
  return f.error();
}

json toJson(const LoginResponse& r) {
  // nlohmann::json turns a braced list into an object when every element is a pair starting with a
  // string; the writers below rely on this.
  return {{"playerId", r.playerId},
          {"sessionTicket", r.sessionTicket},
          {"newlyCreated", r.newlyCreated}};
}
std::optional<Error> fromJson(const json& j, LoginResponse& r) {
  Fields f(j);
  f.text("playerId", r.playerId);
  f.text("sessionTicket", r.sessionTicket);
  f.flag("newlyCreated", r.newlyCreated);
  return f.error();
}

json toJson(const LinkSocialResponse& r) {
  return {{"firstLink", r.firstLink}, {"coins", r.coins}};
}
// Both fields are optional, so {} is accepted and leaves the struct as it was.
std::optional<Error> fromJson(const json& j, LinkSocialResponse& r) {
  Fields f(j);
  f.flag("firstLink", r.firstLink);
  f.integer("coins", r.coins, false);
  return f.error();
}

json toJson(const UserDataResponse& r) {
  // Starts as an object so that a player without data yields {} rather than null, which the reader
  // would report as a missing field.
  json data = json::object();
  for (const auto& [k, rec] : r.data)
    data[k] = {{"value", rec.value}, {"lastUpdated", rec.lastUpdated}, {"isPublic", rec.isPublic}};
  return {{"playerId", r.playerId}, {"data", std::move(data)}};
}
std::optional<Error> fromJson(const json& j, UserDataResponse& r) {
  Fields f(j);
  f.text("playerId", r.playerId);
  const json* data = f.find("data", true);
  // find() does not check the type, so the object test is made here before the loop treats the
  // keys as record names.
  if (data && !data->is_object()) f.wrongType("data", "an object");
  if (f.error() || !data) return f.error();
  for (auto it = data->begin(); it != data->end(); ++it) {
    // Each record gets its own reader, so its error names the inner field ("missing field value")
    // and not the record's key.
    Fields rec(it.value());
    UserDataRecord out;
    rec.text("value", out.value);
    rec.integer("lastUpdated", out.lastUpdated, false);
    rec.flag("isPublic", out.isPublic);
    // The first bad record ends the read; records stored before it remain in r.data.
    if (rec.error()) return rec.error();
    r.data[it.key()] = std::move(out);
  }
  return std::nullopt;
}

json toJson(const FriendsResponse& r) {
  // Made an array explicitly so that no friends gives [], which array() accepts, and not null.
  json list = json::array();
  for (const auto& fr : r.friends)
    list.push_back({{"playerId", fr.playerId}, {"displayName", fr.displayName}});
  return {{"friends", std::move(list)}};
}
std::optional<Error> fromJson(const json& j, FriendsResponse& r) {
  Fields f(j);
  const json* list = f.array("friends");
  if (!list) return f.error();
  for (const auto& item : *list) {
    Fields fi(item);
    FriendInfo info;
    fi.text("playerId", info.playerId);
    // A friend may come without a display name; the player id is required.
    fi.text("displayName", info.displayName, false);
    if (fi.error()) return fi.error();
    r.friends.push_back(std::move(info));
  }
  return std::nullopt;
}

json toJson(const RealtimeTokenResponse& r) {
  return {{"token", r.token}, {"expiresAt", r.expiresAt}};
}
std::optional<Error> fromJson(const json& j, RealtimeTokenResponse& r) {
  Fields f(j);
  f.text("token", r.token);
  f.integer("expiresAt", r.expiresAt, false);
  return f.error();
}

json toJson(const DevSocialTokenResponse& r) { return {{"accessToken", r.accessToken}}; }
std::optional<Error> fromJson(const json& j, DevSocialTokenResponse& r) {
  Fields f(j);
  f.text("accessToken", r.accessToken);
  return f.error();
}

json toJson(const Error& e) { return {{"error", toString(e.code)}, {"message", e.message}}; }
// Two errors are in play: e receives the error that was sent, while the return value says whether
// the body itself could be read.
std::optional<Error> fromJson(const json& j, Error& e) {
  Fields f(j);
  std::string name;
  f.text("error", name);
  f.text("message", e.message, false);
  // The name is looked up only if it was read. An unknown name makes the whole body unreadable
  // instead of falling back to some code.
  if (!f.error() && !fromString(name, e.code))
    f.fail(Error{Errc::InvalidRequest, "unknown error code " + name});
  return f.error();
}

// Always yields an Error, whatever the body holds. {"error":"RateLimited"} gives RateLimited with
// the default message; an HTML page, an empty body or {"error":"Nope"} gives ServiceUnavailable
// with the start of the raw body as its message.
Error parseErrorBody(std::string_view body) {
  // The false turns off exceptions: malformed text comes back as a discarded value, tested below.
  json j = json::parse(body, nullptr, false);
  Error e;
  // A set optional from fromJson means failure. substr cuts at 200 bytes and accepts shorter
  // bodies as they are.
  if (j.is_discarded() || fromJson(j, e))
    return Error{Errc::ServiceUnavailable, std::string(body.substr(0, 200))};
  return e;
}

// ---- requests ----
json toJson(const LoginWithCustomIdRequest& r) {
  return {{"customId", r.customId}, {"createAccount", r.createAccount}};
}
std::optional<Error> fromJson(const json& j, LoginWithCustomIdRequest& r) {
  Fields f(j);
  f.text("customId", r.customId);
  f.flag("createAccount", r.createAccount);
  return f.error();
}

json toJson(const RegisterRequest& r) {
  return {{"email", r.email}, {"password", r.password}, {"username", r.username}};
}
std::optional<Error> fromJson(const json& j, RegisterRequest& r) {
  Fields f(j);
  f.text("email", r.email);
  f.text("password", r.password);
  // The writer sends username even when it is empty, but a request without the key is accepted as
  // well.
  f.text("username", r.username, false);
  return f.error();
}

json toJson(const LoginWithEmailRequest& r) {
  return {{"email", r.email}, {"password", r.password}};
}
std::optional<Error> fromJson(const json& j, LoginWithEmailRequest& r) {
  Fields f(j);
  f.text("email", r.email);
  f.text("password", r.password);
  return f.error();
}

json toJson(const LoginWithSocialRequest& r) {
  return {{"accessToken", r.accessToken}, {"createAccount", r.createAccount}};
}
std::optional<Error> fromJson(const json& j, LoginWithSocialRequest& r) {
  Fields f(j);
  f.text("accessToken", r.accessToken);
  f.flag("createAccount", r.createAccount);
  return f.error();
}

json toJson(const SendRecoveryEmailRequest& r) { return {{"email", r.email}}; }
std::optional<Error> fromJson(const json& j, SendRecoveryEmailRequest& r) {
  Fields f(j);
  f.text("email", r.email);
  return f.error();
}

json toJson(const ResetPasswordRequest& r) {
  return {{"email", r.email}, {"code", r.code}, {"newPassword", r.newPassword}};
}
std::optional<Error> fromJson(const json& j, ResetPasswordRequest& r) {
  Fields f(j);
  f.text("email", r.email);
  f.text("code", r.code);
  f.text("newPassword", r.newPassword);
  return f.error();
}

json toJson(const LinkSocialRequest& r) {
  return {{"accessToken", r.accessToken}, {"forceLink", r.forceLink}};
}
std::optional<Error> fromJson(const json& j, LinkSocialRequest& r) {
  Fields f(j);
  f.text("accessToken", r.accessToken);
  f.flag("forceLink", r.forceLink);
  return f.error();
}

json toJson(const UpdateDisplayNameRequest& r) { return {{"displayName", r.displayName}}; }
std::optional<Error> fromJson(const json& j, UpdateDisplayNameRequest& r) {
  Fields f(j);
  f.text("displayName", r.displayName);
  return f.error();
}

json toJson(const GetUserDataRequest& r) { return {{"playerId", r.playerId}}; }
std::optional<Error> fromJson(const json& j, GetUserDataRequest& r) {
  Fields f(j);
  // Optional: without it the struct's playerId stays as it was, so the handler must cope with a
  // request naming no player.
  f.text("playerId", r.playerId, false);
  return f.error();
}

json toJson(const UpdateUserDataRequest& r) { return {{"data", r.data}, {"isPublic", r.isPublic}}; }
std::optional<Error> fromJson(const json& j, UpdateUserDataRequest& r) {
  Fields f(j);
  // Values must all be strings; a number or null inside data refuses the whole request.
  f.textMap("data", r.data);
  f.flag("isPublic", r.isPublic);
  return f.error();
}

json toJson(const GetFriendsRequest&) { return json::object(); }
std::optional<Error> fromJson(const json& j, GetFriendsRequest&) {
  Fields f(j);
  return f.error();
}

json toJson(const LogoutRequest&) { return json::object(); }
std::optional<Error> fromJson(const json& j, LogoutRequest&) {
  Fields f(j);
  return f.error();
}

json toJson(const AddFriendRequest& r) { return {{"playerId", r.playerId}}; }
std::optional<Error> fromJson(const json& j, AddFriendRequest& r) {
  Fields f(j);
  f.text("playerId", r.playerId);
  return f.error();
}

json toJson(const RemoveFriendRequest& r) { return {{"playerId", r.playerId}}; }
std::optional<Error> fromJson(const json& j, RemoveFriendRequest& r) {
  Fields f(j);
  f.text("playerId", r.playerId);
  return f.error();
}

json toJson(const GetRealtimeTokenRequest& r) { return {{"appId", r.appId}}; }
std::optional<Error> fromJson(const json& j, GetRealtimeTokenRequest& r) {
  Fields f(j);
  f.text("appId", r.appId);
  return f.error();
}

json toJson(const DevSocialTokenRequest& r) { return {{"subject", r.subject}, {"name", r.name}}; }
std::optional<Error> fromJson(const json& j, DevSocialTokenRequest& r) {
  Fields f(j);
  f.text("subject", r.subject);
  f.text("name", r.name, false);
  return f.error();
}

// ---- coins ----
json toJson(const CoinsResponse& r) { return {{"coins", r.coins}}; }
std::optional<Error> fromJson(const json& j, CoinsResponse& r) {
  Fields f(j);
  f.integer("coins", r.coins);
  return f.error();
}

json toJson(const WheelSpinResponse& r) {
  return {{"sector", r.sector},
          {"prize", r.prize},
          {"coins", r.coins},
          {"lastFreeTime", r.lastFreeTime},
          {"secondsToFreeSpin", r.secondsToFreeSpin}};
}
// Every field is required here, so a reply lacking any of them is an error, not a spin with
// default numbers.
std::optional<Error> fromJson(const json& j, WheelSpinResponse& r) {
  Fields f(j);
  f.integer("sector", r.sector);
  f.integer("prize", r.prize);
  f.integer("coins", r.coins);
  f.text("lastFreeTime", r.lastFreeTime);
  f.integer("secondsToFreeSpin", r.secondsToFreeSpin);
  return f.error();
}

json toJson(const AdvertTicketResponse& r) {
  return {{"ticket", r.ticket}, {"redeemableAt", r.redeemableAt}};
}
std::optional<Error> fromJson(const json& j, AdvertTicketResponse& r) {
  Fields f(j);
  f.text("ticket", r.ticket);
  f.integer("redeemableAt", r.redeemableAt);
  return f.error();
}

json toJson(const PackPurchaseResponse& r) { return {{"coins", r.coins}, {"packs", r.packs}}; }
std::optional<Error> fromJson(const json& j, PackPurchaseResponse& r) {
  Fields f(j);
  f.integer("coins", r.coins);
  f.text("packs", r.packs);
  return f.error();
}

json toJson(const InitialCoinsRequest&) { return json::object(); }
std::optional<Error> fromJson(const json& j, InitialCoinsRequest&) {
  Fields f(j);
  return f.error();
}

json toJson(const WheelSpinRequest& r) { return {{"mode", r.mode}, {"ticket", r.ticket}}; }
std::optional<Error> fromJson(const json& j, WheelSpinRequest& r) {
  Fields f(j);
  f.text("mode", r.mode);
  // Only mode is required at this level; whether a given mode needs a ticket is not checked here.
  f.text("ticket", r.ticket, false);
  return f.error();
}

json toJson(const AdvertTicketRequest& r) { return {{"kind", r.kind}}; }
std::optional<Error> fromJson(const json& j, AdvertTicketRequest& r) {
  Fields f(j);
  f.text("kind", r.kind);
  return f.error();
}

json toJson(const AdvertRewardRequest& r) { return {{"ticket", r.ticket}}; }
std::optional<Error> fromJson(const json& j, AdvertRewardRequest& r) {
  Fields f(j);
  f.text("ticket", r.ticket);
  return f.error();
}

json toJson(const PackPurchaseRequest& r) { return {{"kind", r.kind}, {"index", r.index}}; }
std::optional<Error> fromJson(const json& j, PackPurchaseRequest& r) {
  Fields f(j);
  f.text("kind", r.kind);
  // Checks only that index is an integer; its range is left to the code that uses it.
  f.integer("index", r.index);
  return f.error();
}

json toJson(const NamePhraseRequest& r) { return {{"phrase", r.phrase}}; }
std::optional<Error> fromJson(const json& j, NamePhraseRequest& r) {
  Fields f(j);
  f.text("phrase", r.phrase);
  return f.error();
}

// ---- match records ----
json toJson(const MatchRecordsResponse& r) { return {{"records", r.records}}; }
std::optional<Error> fromJson(const json& j, MatchRecordsResponse& r) {
  Fields f(j);
  if (const json* list = f.array("records")) {
    for (const auto& one : *list) {
      if (!one.is_string()) {
        // Reports the list as a whole, without the position of the bad element. Strings read
        // before it stay in r.records, and the error is returned below.
        f.wrongType("records", "an array of strings");
        break;
      }
      r.records.push_back(one.get<std::string>());
    }
  }
  return f.error();
}

json toJson(const MatchRecordsRequest& r) { return {{"limit", r.limit}}; }
std::optional<Error> fromJson(const json& j, MatchRecordsRequest& r) {
  Fields f(j);
  // Without a limit the struct's own value applies. Zero and negative numbers pass through
  // unchanged.
  f.integer("limit", r.limit, false);
  return f.error();
}

}  // namespace zx::protocol::backend
