/*
 * Turns each backend operation into a typed request, posts it through the transport and converts
 * the typed response into the platform's result struct. The public methods differ only in the
 * request they build and the adapter they pass; call() does the ticket check, the encoding, the
 * hop back to the device frame and the sorting of errors. Logins are the one place where state
 * changes: their adapter stores the player id and session ticket that later calls use.
 */
#include "services/json_backend.h"

#include <spdlog/spdlog.h>

#include "protocol/backend_json.h"

namespace zx::services {

namespace bk = protocol::backend;

namespace {

// Tries the most specific source first: status 0 means no HTTP answer came, so the transport's
// text is used; then the server's JSON error form; then the bare status. A 502 with an HTML body
// gives "HttpError" and "HTTP status 502".
BackendError errorOf(const BackendReply& reply) {
  if (reply.status == 0) return {"NetworkError", reply.error};
  // The false argument turns exceptions off, so a body that is not JSON comes back as a discarded
  // value. fromJson returns something truthy on failure, hence the negation.
  auto j = nlohmann::json::parse(reply.body, nullptr, false);
  bk::Error e;
  if (!j.is_discarded() && !bk::fromJson(j, e)) return {bk::toString(e.code), e.message};
  return {"HttpError", "HTTP status " + std::to_string(reply.status)};
}

// Logs even when the caller passed no failure callback; an empty one is allowed.
void report(const BackendFailed& failed, const std::string& path, const BackendError& error) {
  spdlog::info("backend {}: {} {}", path, error.code, error.message);
  if (failed) failed(error);
}

}  // namespace

JsonBackend::JsonBackend(Device& device, std::shared_ptr<BackendTransport> transport)
    : link_(DeviceLink::create(device)), transport_(std::move(transport)) {}

// Posts from answers still on their way are dropped from here on. Those already in the device's
// inbox are caught by the weak pointer in call().
JsonBackend::~JsonBackend() { link_->detach(); }

// Common path of all operations. Request supplies the path, the response type and whether a ticket
// is needed; onOk receives the backend and the parsed response. Everything that touches this
// object runs on the caller's device thread, since ticket_ has no lock.
template <class Request, class OnOk>
void JsonBackend::call(const Request& request, OnOk onOk, BackendFailed failed) {
  using Response = typename Request::Response;
  std::string path = Request::kPath;
  // Needs the object to be owned by a shared_ptr; otherwise this pointer is empty and the answers
  // are silently discarded below.
  std::weak_ptr<JsonBackend> weak = weak_from_this();
  auto link = link_;
  // Fails without contacting the server, but still through the inbox, so the callback never runs
  // inside the caller's own call.
  if (Request::kNeedsTicket && ticket_.empty()) {
    link->post([path, failed = std::move(failed)] {
      report(failed, path, {bk::toString(bk::Errc::NotAuthenticated), "not logged in"});
    });
    return;
  }
  auto finish = [weak, path, onOk = std::move(onOk),
                 failed = std::move(failed)](const BackendReply& reply) {
    // Runs on the device frame. The locked pointer keeps the backend alive while the callbacks
    // run, even if one of them releases the last other owner. If it is already gone, neither onOk
    // nor failed is called.
    auto self = weak.lock();
    if (!self) return;
    // Only 200 counts as success; another 2xx status is reported as an error too.
    if (reply.status != 200) return report(failed, path, errorOf(reply));
    auto parsed = bk::parseBody<Response>(reply.body);
    // A 200 whose body does not fit the response type is reported under its own code, apart from
    // errors the server sent.
    if (auto* e = std::get_if<bk::Error>(&parsed))
      return report(failed, path, {"InvalidResponse", e->message});
    onOk(*self, std::get<Response>(parsed));
  };
  // The ticket is copied now, so a login that completes later does not change a request already
  // handed over. The transport's callback may run on the network thread and therefore does nothing
  // but post the reply to the device.
  transport_->post(
      path, Request::kNeedsTicket ? ticket_ : std::string(), bk::toBody(request),
      [link, finish = std::move(finish)](BackendReply reply) mutable {
        link->post([finish = std::move(finish), reply = std::move(reply)] { finish(reply); });
      });
}

namespace {
// Turns a done callback without arguments into one that ignores the (empty) response.
auto ignoreResponse(std::function<void()> done) {
  return [done = std::move(done)](JsonBackend&, const bk::Empty&) {
    if (done) done();
  };
}
// Shared by the four ways to log in.
auto loggedIn(std::function<void(const LoginResult&)> done) {
  return [done = std::move(done)](JsonBackend& self, const bk::LoginResponse& r) {
    // Comes before done, so that done can directly make a call that needs the ticket.
    self.rememberLogin(r.playerId, r.sessionTicket);
    if (done) done(LoginResult{r.playerId, r.sessionTicket, r.newlyCreated});
  };
}
}  // namespace

// Replaces both values together, so the id and ticket belong to the same login. A failed login
// never gets here and leaves the previous session in place.
void JsonBackend::rememberLogin(const std::string& playerId, const std::string& ticket) {
  playerId_ = playerId;
  ticket_ = ticket;
}

void JsonBackend::loginWithCustomId(const std::string& customId, bool createAccount,
                                    std::function<void(const LoginResult&)> done,
                                    BackendFailed failed) {
  call(bk::LoginWithCustomIdRequest{customId, createAccount}, loggedIn(std::move(done)),
       std::move(failed));
}

void JsonBackend::loginWithSocialToken(const std::string& accessToken, bool createAccount,
                                       std::function<void(const LoginResult&)> done,
                                       BackendFailed failed) {
  call(bk::LoginWithSocialRequest{accessToken, createAccount}, loggedIn(std::move(done)),
       std::move(failed));
}

void JsonBackend::loginWithEmail(const std::string& email, const std::string& password,
                                 std::function<void(const LoginResult&)> done,
                                 BackendFailed failed) {
  call(bk::LoginWithEmailRequest{email, password}, loggedIn(std::move(done)), std::move(failed));
}

void JsonBackend::registerWithEmail(const std::string& email, const std::string& password,
                                    const std::string& username,
                                    std::function<void(const LoginResult&)> done,
                                    BackendFailed failed) {
  // The answer is a login response, so a successful registration also logs the player in and no
  // separate loginWithEmail() is needed.
  call(bk::RegisterRequest{email, password, username}, loggedIn(std::move(done)),
       std::move(failed));
}

void JsonBackend::sendRecoveryEmail(const std::string& email, std::function<void()> done,
                                    BackendFailed failed) {
  call(bk::SendRecoveryEmailRequest{email}, ignoreResponse(std::move(done)), std::move(failed));
}

void JsonBackend::resetPassword(const std::string& email, const std::string& code,
                                const std::string& newPassword, std::function<void()> done,
                                BackendFailed failed) {
  // The answer is empty and brings no ticket: the session stays as it was and the new password has
  // to be used in a login of its own.
  call(bk::ResetPasswordRequest{email, code, newPassword}, ignoreResponse(std::move(done)),
       std::move(failed));
}

void JsonBackend::linkSocialAccount(const std::string& accessToken, bool forceLink,
                                    std::function<void(const LinkResult&)> done,
                                    BackendFailed failed) {
  // Linking leaves playerId_ and ticket_ untouched, unlike loginWithSocialToken().
  call(
      bk::LinkSocialRequest{accessToken, forceLink},
      [done = std::move(done)](JsonBackend&, const bk::LinkSocialResponse& r) {
        if (done) done(LinkResult{r.firstLink, r.coins});
      },
      std::move(failed));
}

void JsonBackend::updateDisplayName(const std::string& displayName, std::function<void()> done,
                                    BackendFailed failed) {
  call(bk::UpdateDisplayNameRequest{displayName}, ignoreResponse(std::move(done)),
       std::move(failed));
}

void JsonBackend::getUserData(const std::string& playerId,
                              std::function<void(const UserData&)> done, BackendFailed failed) {
  call(
      bk::GetUserDataRequest{playerId},
      [done = std::move(done)](JsonBackend&, const bk::UserDataResponse& r) {
        UserData data;
        // Copies the wire records into the platform's type, so callers do not depend on the
        // protocol headers.
        for (const auto& [key, record] : r.data)
          data[key] = {record.value, record.lastUpdated, record.isPublic};
        if (done) done(data);
      },
      std::move(failed));
}

void JsonBackend::updateUserData(const std::map<std::string, std::string>& changes,
                                 UserDataPermission permission, std::function<void()> done,
                                 BackendFailed failed) {
  // One flag covers the whole map: keys with different permissions need separate calls. Any
  // permission other than Public is sent as false.
  call(bk::UpdateUserDataRequest{changes, permission == UserDataPermission::Public},
       ignoreResponse(std::move(done)), std::move(failed));
}

void JsonBackend::getFriendsList(std::function<void(const std::vector<FriendInfo>&)> done,
                                 BackendFailed failed) {
  call(
      bk::GetFriendsRequest{},
      [done = std::move(done)](JsonBackend&, const bk::FriendsResponse& r) {
        std::vector<FriendInfo> friends;
        for (const auto& f : r.friends) friends.push_back({f.playerId, f.displayName});
        if (done) done(friends);
      },
      std::move(failed));
}

void JsonBackend::addFriend(const std::string& playerId, std::function<void()> done,
                            BackendFailed failed) {
  call(bk::AddFriendRequest{playerId}, ignoreResponse(std::move(done)), std::move(failed));
}

void JsonBackend::removeFriend(const std::string& playerId, std::function<void()> done,
                               BackendFailed failed) {
  call(bk::RemoveFriendRequest{playerId}, ignoreResponse(std::move(done)), std::move(failed));
}

void JsonBackend::getRealtimeToken(const std::string& appId,
                                   std::function<void(const std::string& token)> done,
                                   BackendFailed failed) {
  call(
      bk::GetRealtimeTokenRequest{appId},
      [done = std::move(done)](JsonBackend&, const bk::RealtimeTokenResponse& r) {
        if (done) done(r.token);
      },
      std::move(failed));
}

namespace {
// For operations whose only answer is a coin amount, passed on as the server sent it.
auto coinsOnly(std::function<void(int64_t)> done) {
  return [done = std::move(done)](JsonBackend&, const bk::CoinsResponse& r) {
    if (done) done(r.coins);
  };
}
}  // namespace

void JsonBackend::initialCoins(std::function<void(int64_t coins)> done, BackendFailed failed) {
  call(bk::InitialCoinsRequest{}, coinsOnly(std::move(done)), std::move(failed));
}

void JsonBackend::spinWheel(const std::string& mode, const std::string& ticket,
                            std::function<void(const WheelResult&)> done, BackendFailed failed) {
  // The ticket here is part of the request body and unrelated to the session ticket that call()
  // sends as bearer.
  call(
      bk::WheelSpinRequest{mode, ticket},
      [done = std::move(done)](JsonBackend&, const bk::WheelSpinResponse& r) {
        if (done)
          done(WheelResult{static_cast<int>(r.sector), r.prize, r.coins, r.lastFreeTime,
                           r.secondsToFreeSpin});
      },
      std::move(failed));
}

void JsonBackend::advertTicket(const std::string& kind,
                               std::function<void(const RewardTicket&)> done,
                               BackendFailed failed) {
  call(
      bk::AdvertTicketRequest{kind},
      [done = std::move(done)](JsonBackend&, const bk::AdvertTicketResponse& r) {
        // The ticket is handed to the caller and not kept here; whoever wants to redeem it has to
        // pass it to redeemAdvertTicket().
        if (done) done(RewardTicket{r.ticket, r.redeemableAt});
      },
      std::move(failed));
}

void JsonBackend::redeemAdvertTicket(const std::string& ticket,
                                     std::function<void(int64_t coins)> done,
                                     BackendFailed failed) {
  call(bk::AdvertRewardRequest{ticket}, coinsOnly(std::move(done)), std::move(failed));
}

void JsonBackend::buyPack(const std::string& kind, int index,
                          std::function<void(const PackResult&)> done, BackendFailed failed) {
  call(
      bk::PackPurchaseRequest{kind, index},
      [done = std::move(done)](JsonBackend&, const bk::PackPurchaseResponse& r) {
        // Both numbers come from the server's answer; nothing is added up locally.
        if (done) done(PackResult{r.coins, r.packs});
      },
      std::move(failed));
}

void JsonBackend::submitNamePhrase(const std::string& phrase,
                                   std::function<void(int64_t coins)> done, BackendFailed failed) {
  call(bk::NamePhraseRequest{phrase}, coinsOnly(std::move(done)), std::move(failed));
}

}  // namespace zx::services
