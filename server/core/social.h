#pragma once
// Social identities: a login or link with a social network's access token asks a provider to
// say whose token it is. The real network's provider comes later; DevSocialProvider accepts
// tokens made by makeDevSocialToken with the shared development secret.
// Dev token text: "dev." base64url(u8 1, text subject, text name, i64 expiresAt) "."
// base64url(HMAC-SHA256).

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "server/core/connection.h"

namespace zx::server {

struct SocialIdentity {
  std::string provider;  // e.g. "dev"
  std::string subject;   // the user's id at that provider
  std::string name;
};

enum class SocialError { Invalid, Expired, Unavailable };

class SocialIdentityProvider {
 public:
  virtual ~SocialIdentityProvider() = default;
  virtual std::variant<SocialIdentity, SocialError> verify(std::string_view accessToken) = 0;
};

class DevSocialProvider final : public SocialIdentityProvider {
 public:
  DevSocialProvider(std::string secret, NowFn now);
  std::variant<SocialIdentity, SocialError> verify(std::string_view accessToken) override;

 private:
  std::string secret_;
  NowFn now_;
};

std::string makeDevSocialToken(const std::string& secret, const std::string& subject,
                               const std::string& name, std::int64_t expiresAt);

}  // namespace zx::server
