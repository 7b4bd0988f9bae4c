/*
 * Turns a path, an Authorization header and a JSON body into one typed call on BackendService, and
 * the outcome into a status and a JSON body. routeBackend searches a table built from the request
 * types, takes the ticket out of the header and runs the matching instantiation of call, which
 * checks that a needed ticket is present, parses the body and hands both to handle. Errors from
 * any of these steps leave through reply, so they share one shape. No state is kept here between
 * requests.
 */
#include "server/core/backend_router.h"

#include <array>
#include <cctype>

#include "protocol/backend_json.h"

namespace zx::server {

namespace {

HttpReply reply(const bk::Error& e) { return HttpReply{bk::httpStatus(e.code), bk::toBody(e)}; }

template <class Req>
HttpReply call(BackendService& backend, std::string_view ticket, std::string_view body) {
  // Comes before parsing, so a request without a needed ticket costs neither a parse nor a session
  // lookup.
  if (Req::kNeedsTicket && ticket.empty())
    return reply(
        {bk::Errc::NotAuthenticated, "missing header Authorization: Bearer <sessionTicket>"});
  auto parsed = bk::parseBody<Req>(body);
  if (auto* e = std::get_if<bk::Error>(&parsed)) {
    // Whoever holds no valid ticket learns nothing about a route's fields. A body that parses
    // goes on to handle(), whose first step is the same check: one session lookup per request.
    if (Req::kNeedsTicket)
      if (auto who = backend.authenticate(ticket); std::holds_alternative<bk::Error>(who))
        return reply(std::get<bk::Error>(who));
    return reply(*e);
  }
  auto out = backend.handle(ticket, std::get<Req>(parsed));
  if (auto* e = std::get_if<bk::Error>(&out)) return reply(*e);
  // Index 0 is the success alternative, whose type differs from request to request.
  return HttpReply{200, bk::toBody(std::get<0>(out))};
}

using Handler = HttpReply (*)(BackendService&, std::string_view, std::string_view);
struct Route {
  std::string_view path;
  Handler handler;
};
template <class Req>
constexpr Route route() {
  return Route{Req::kPath, &call<Req>};
}

constexpr std::array kRoutes{
    route<bk::LoginWithCustomIdRequest>(), route<bk::RegisterRequest>(),
    route<bk::LoginWithEmailRequest>(),    route<bk::LoginWithSocialRequest>(),
    route<bk::SendRecoveryEmailRequest>(), route<bk::ResetPasswordRequest>(),
    route<bk::LinkSocialRequest>(),        route<bk::UpdateDisplayNameRequest>(),
    route<bk::GetUserDataRequest>(),       route<bk::UpdateUserDataRequest>(),
    route<bk::GetFriendsRequest>(),        route<bk::AddFriendRequest>(),
    route<bk::RemoveFriendRequest>(),      route<bk::GetRealtimeTokenRequest>(),
    route<bk::DevSocialTokenRequest>(),    route<bk::LogoutRequest>(),
    route<bk::InitialCoinsRequest>(),      route<bk::WheelSpinRequest>(),
    route<bk::AdvertTicketRequest>(),      route<bk::AdvertRewardRequest>(),
    route<bk::PackPurchaseRequest>(),      route<bk::NamePhraseRequest>(),
    route<bk::MatchRecordsRequest>(),
};

}  // namespace

std::string_view bearerTicket(std::string_view header) {
  // The trailing space belongs to the scheme, so "Bearer" or "Bearer " alone yields an empty
  // ticket, while "BEARER  abc " yields "abc". Keep the literal in lower case: only the header's
  // side is lowered.
  constexpr std::string_view scheme = "bearer ";
  if (header.size() <= scheme.size()) return {};
  for (std::size_t i = 0; i < scheme.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(header[i])) != scheme[i]) return {};
  header.remove_prefix(scheme.size());
  while (!header.empty() && header.front() == ' ') header.remove_prefix(1);
  while (!header.empty() && header.back() == ' ') header.remove_suffix(1);
  return header;
}

HttpReply routeBackend(BackendService& backend, std::string_view path,
                       std::string_view authorization, std::string_view body) {
  for (const Route& r : kRoutes)
    if (r.path == path) return r.handler(backend, bearerTicket(authorization), body);
  return reply({bk::Errc::RouteNotFound, "no such route"});
}

bool isStoreOnlyRoute(std::string_view path) {
  // Kept by hand beside kRoutes: a new route counts as not store-only until it is named here.
  return path == bk::GetUserDataRequest::kPath || path == bk::UpdateUserDataRequest::kPath ||
         path == bk::GetFriendsRequest::kPath || path == bk::MatchRecordsRequest::kPath;
}

bool isBackendRoute(std::string_view path) {
  for (const Route& r : kRoutes)
    if (r.path == path) return true;
  return false;
}

}  // namespace zx::server
