#pragma once
// Requests and responses of the game backend (HTTP + JSON). Every route is a POST of a JSON
// object to `Request::kPath`; routes with `kNeedsTicket` need the header
// "Authorization: Bearer <sessionTicket>" from a login. Success: 200 with the response object.
// Failure: the status of `httpStatus(code)` with {"error": "<Errc name>", "message": "..."}.
// JSON field names are the member names below. Codec: protocol/backend_json.h.

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace zx::protocol::backend {

enum class Errc : std::uint8_t {
  InvalidRequest,         // 400 body not JSON, field missing or of the wrong type
  NotAuthenticated,       // 401 no or unknown ticket
  SessionExpired,         // 401
  InvalidCredentials,     // 401 wrong e-mail or password, or a wrong recovery code
  InvalidEmail,           // 400
  InvalidPassword,        // 400 too short or too long
  InvalidUsername,        // 400
  InvalidDisplayName,     // 400
  EmailTaken,             // 409
  AccountNotFound,        // 404 custom id or social login without create
  PlayerNotFound,         // 404
  InvalidSocialToken,     // 401
  SocialLinkedElsewhere,  // 409 link without force to an identity another player holds
  KeyTooLong,             // 400
  ValueTooLong,           // 400
  TooManyKeys,            // 400
  InvalidAppId,           // 400
  Forbidden,              // 403
  RouteNotFound,          // 404
  RateLimited,            // 429
  ServiceUnavailable,     // 503 storage or mail failure; nothing was acknowledged
  NotEnoughCoins,         // 409 the balance does not cover a price
  AlreadyUsed,            // 409 a reward ticket paid before, a pack owned, initial coins given
};
const char* toString(Errc code);
bool fromString(const std::string& name, Errc& code);
int httpStatus(Errc code);

struct Error {
  Errc code = Errc::InvalidRequest;
  std::string message;
};
inline Error makeError(Errc code, std::string message) { return Error{code, std::move(message)}; }

// ---- responses -----------------------------------------------------------------------------

struct Empty {};
struct LoginResponse {
  std::string playerId;
  std::string sessionTicket;
  bool newlyCreated = false;
};
struct UserDataRecord {
  std::string value;
  std::int64_t lastUpdated = 0;  // seconds since the Unix epoch
  bool isPublic = true;
};
struct UserDataResponse {
  std::string playerId;
  std::map<std::string, UserDataRecord> data;  // another player's: public records only
};
struct FriendInfo {
  std::string playerId;
  std::string displayName;
};
struct FriendsResponse {
  std::vector<FriendInfo> friends;
};
struct RealtimeTokenResponse {
  std::string token;
  std::int64_t expiresAt = 0;  // seconds since the Unix epoch
};
struct DevSocialTokenResponse {
  std::string accessToken;
};

// ---- requests ------------------------------------------------------------------------------

struct LoginWithCustomIdRequest {
  static constexpr const char* kPath = "/v1/login/custom-id";
  static constexpr bool kNeedsTicket = false;
  using Response = LoginResponse;
  std::string customId;
  bool createAccount = true;
};
struct RegisterRequest {
  static constexpr const char* kPath = "/v1/register";
  static constexpr bool kNeedsTicket = false;
  using Response = LoginResponse;
  std::string email;
  std::string password;
  std::string username;  // optional; empty allowed
};
struct LoginWithEmailRequest {
  static constexpr const char* kPath = "/v1/login/email";
  static constexpr bool kNeedsTicket = false;
  using Response = LoginResponse;
  std::string email;
  std::string password;
};
struct LoginWithSocialRequest {
  static constexpr const char* kPath = "/v1/login/social";
  static constexpr bool kNeedsTicket = false;
  using Response = LoginResponse;
  std::string accessToken;
  bool createAccount = true;
};
struct SendRecoveryEmailRequest {
  static constexpr const char* kPath = "/v1/account/recovery-email";
  static constexpr bool kNeedsTicket = false;
  using Response = Empty;
  std::string email;
};
// Sets a new password with the code of a recovery e-mail.
struct ResetPasswordRequest {
  static constexpr const char* kPath = "/v1/account/reset-password";
  static constexpr bool kNeedsTicket = false;
  using Response = Empty;
  std::string email;
  std::string code;
  std::string newPassword;
};
// firstLink: no player held this identity before, so it has never earned a link reward. Identities
// are never unlinked, only taken over, so this is true at most once per identity.
struct LinkSocialResponse {
  bool firstLink = false;
  std::int64_t coins = -1;  // the balance after the link (its reward paid once); -1: not read
};
struct LinkSocialRequest {
  static constexpr const char* kPath = "/v1/account/link-social";
  static constexpr bool kNeedsTicket = true;
  using Response = LinkSocialResponse;
  std::string accessToken;
  bool forceLink = false;  // take the identity over from another player
};
struct UpdateDisplayNameRequest {
  static constexpr const char* kPath = "/v1/account/display-name";
  static constexpr bool kNeedsTicket = true;
  using Response = Empty;
  std::string displayName;
};
struct GetUserDataRequest {
  static constexpr const char* kPath = "/v1/user-data/get";
  static constexpr bool kNeedsTicket = true;
  using Response = UserDataResponse;
  std::string playerId;  // empty: the caller's own data (private records included)
};
struct UpdateUserDataRequest {
  static constexpr const char* kPath = "/v1/user-data/update";
  static constexpr bool kNeedsTicket = true;
  using Response = Empty;
  std::map<std::string, std::string> data;  // merged into the caller's data
  bool isPublic = true;                     // permission of the records written
};
struct GetFriendsRequest {
  static constexpr const char* kPath = "/v1/friends/list";
  static constexpr bool kNeedsTicket = true;
  using Response = FriendsResponse;
};
struct AddFriendRequest {
  static constexpr const char* kPath = "/v1/friends/add";
  static constexpr bool kNeedsTicket = true;
  using Response = Empty;
  std::string playerId;
};
struct RemoveFriendRequest {
  static constexpr const char* kPath = "/v1/friends/remove";
  static constexpr bool kNeedsTicket = true;
  using Response = Empty;
  std::string playerId;
};
// Ends the ticket it is sent with, and every realtime token of the player issued before.
struct LogoutRequest {
  static constexpr const char* kPath = "/v1/logout";
  static constexpr bool kNeedsTicket = true;
  using Response = Empty;
};
struct GetRealtimeTokenRequest {
  static constexpr const char* kPath = "/v1/realtime-token";
  static constexpr bool kNeedsTicket = true;
  using Response = RealtimeTokenResponse;
  std::string appId;
};
// Development social provider only (a server setting turns it on): makes an access token
// for `subject` that the social login accepts, standing in for the social network.
struct DevSocialTokenRequest {
  static constexpr const char* kPath = "/v1/dev/social-token";
  static constexpr bool kNeedsTicket = false;
  using Response = DevSocialTokenResponse;
  std::string subject;
  std::string name;
};

// ---- coins, kept by the server -------------------------------------------------------------

struct CoinsResponse {
  std::int64_t coins = 0;  // the balance after the operation
};
struct WheelSpinResponse {
  std::int64_t sector = 0;  // in wheel order (rules/economy_tables.h)
  std::int64_t prize = 0;
  std::int64_t coins = 0;
  std::string lastFreeTime;  // "FortuneWheelLastFreeTime": ticks of the server's clock (UTC)
  std::int64_t secondsToFreeSpin = 0;
};
struct AdvertTicketResponse {
  std::string ticket;
  std::int64_t redeemableAt = 0;  // Unix seconds: the advert's full length after issue
};
struct PackPurchaseResponse {
  std::int64_t coins = 0;
  std::string packs;  // the pack list after the purchase ("Chats" or "Emoji")
};

// A new account's starting coins (also given at account creation); once per account.
struct InitialCoinsRequest {
  static constexpr const char* kPath = "/v1/coins/initial";
  static constexpr bool kNeedsTicket = true;
  using Response = CoinsResponse;
};
// mode "free" (once per free period), "paid" (costs the spin price) or "advert" (with the
// ticket of a watched advert of kind "spin"). The server draws the sector.
struct WheelSpinRequest {
  static constexpr const char* kPath = "/v1/coins/wheel-spin";
  static constexpr bool kNeedsTicket = true;
  using Response = WheelSpinResponse;
  std::string mode;
  std::string ticket;  // mode "advert" only
};
// Asked when a rewarded advert starts; kind "coins" or "spin".
struct AdvertTicketRequest {
  static constexpr const char* kPath = "/v1/coins/advert-ticket";
  static constexpr bool kNeedsTicket = true;
  using Response = AdvertTicketResponse;
  std::string kind;
};
// Pays a "coins" ticket once, from its redeemableAt on.
struct AdvertRewardRequest {
  static constexpr const char* kPath = "/v1/coins/advert-reward";
  static constexpr bool kNeedsTicket = true;
  using Response = CoinsResponse;
  std::string ticket;
};
// kind "chat" or "emoji"; the server's price.
struct PackPurchaseRequest {
  static constexpr const char* kPath = "/v1/coins/buy-pack";
  static constexpr bool kNeedsTicket = true;
  using Response = PackPurchaseResponse;
  std::string kind;
  std::int64_t index = 0;
};
// The nickname phrase that pays coins, where the server's setting turns it on.
struct NamePhraseRequest {
  static constexpr const char* kPath = "/v1/coins/name-phrase";
  static constexpr bool kNeedsTicket = true;
  using Response = CoinsResponse;
  std::string phrase;
};

// ---- match records ---------------------------------------------------------------------------

struct MatchRecordsResponse {
  // Each record as JSON text (the format of docs/fair-play.md), newest first.
  std::vector<std::string> records;
};
// The records of the caller's own matches.
struct MatchRecordsRequest {
  static constexpr const char* kPath = "/v1/matches/mine";
  static constexpr bool kNeedsTicket = true;
  using Response = MatchRecordsResponse;
  std::int64_t limit = 20;
};

}  // namespace zx::protocol::backend
