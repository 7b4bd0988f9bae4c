#pragma once
// Realtime tokens: issued by the backend to a logged-in player, checked by the room and chat
// services when a client connects. Text form: base64url(claims) "." base64url(HMAC-SHA256 of
// the claims bytes). Claims bytes: u8 version 1, text playerId, text appId, i64 expiresAt
// (texts as u16 length + bytes, little-endian, as on the wire).

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace zx::server {

struct RealtimeClaims {
  std::string playerId;
  std::string appId;
  std::int64_t expiresAt = 0;  // seconds since the Unix epoch
};

enum class TokenError { Malformed, BadSignature, Expired };
const char* describe(TokenError error);

class TokenSigner {
 public:
  // `secret` of at least 32 bytes (checked by the caller; see ServerCore).
  explicit TokenSigner(std::string secret);
  std::string sign(const RealtimeClaims& claims) const;
  std::variant<RealtimeClaims, TokenError> verify(std::string_view token, std::int64_t now) const;

 private:
  std::string secret_;
};

}  // namespace zx::server
