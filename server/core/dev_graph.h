#pragma once
// The graph service of the development social provider, so the game's whole social flow runs
// against our own server: GET routes that answer who a dev access token belongs to, their
// profile picture and a fixed set of invitable friends, plus the generated pictures
// themselves. Stateless: everything follows from the token and the shared dev secret.
//
//   GET /v1/dev/graph/me?fields=name,picture.width(W).height(H)        (Authorization: Bearer)
//   GET /v1/dev/graph/me/invitable_friends?limit=N&fields=id,name,picture.width(W).height(W)
//   GET /v1/dev/picture/<16 hex>.png?size=N                            (no authentication)
//
// Pure: server/net calls it on its network thread only while --dev-social-secret is set.

#include <string>
#include <string_view>

#include "server/core/connection.h"
#include "server/core/social.h"

namespace zx::server {

struct DevGraphReply {
  int status = 200;
  std::string contentType = "application/json";
  std::string body;
};

class DevGraph {
 public:
  // `secret` as for DevSocialProvider; `now` in Unix seconds.
  DevGraph(std::string secret, NowFn now);

  // True for the targets above (path and query, as in the request line).
  static bool handles(std::string_view target);
  // `host` is the request's Host header: picture addresses point back at it.
  DevGraphReply get(std::string_view target, std::string_view authorization, std::string_view host);

  static constexpr int kFriendCount = 5;

 private:
  DevGraphReply me(const SocialIdentity& who, std::string_view query,
                   const std::string& origin) const;
  DevGraphReply invitableFriends(const SocialIdentity& who, std::string_view query,
                                 const std::string& origin) const;
  DevGraphReply picture(std::string_view rest, std::string_view query) const;
  std::string pictureId(std::string_view subject) const;

  std::string secret_;
  DevSocialProvider verifier_;
};

}  // namespace zx::server
