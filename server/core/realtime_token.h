#pragma once
// Realtime tokens: issued by the backend to a logged-in player, checked by the room and chat
// services when a client connects. Text form: base64url(claims) "." base64url(HMAC-SHA256 of
// the claims bytes). Claims bytes: u8 version 2, text playerId, text appId, i64 expiresAt,
// i64 epoch (texts as u16 length + bytes, little-endian, as on the wire). Version 1 tokens
// (no epoch) still verify, as epoch 0.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "server/core/token_epochs.h"

namespace zx::server {

struct RealtimeClaims {
  std::string playerId;
  std::string appId;
  std::int64_t expiresAt = 0;  // seconds since the Unix epoch
  std::int64_t epoch = 0;      // the player's token epoch when issued (token_epochs.h)
};

enum class TokenError { Malformed, BadSignature, Expired, Ended };
const char* describe(TokenError error);

class TokenSigner {
 public:
  // `secret` of at least 32 bytes (checked by the caller; see ServerCore). With `epochs`,
  // tokens below their player's current epoch are Ended.
  explicit TokenSigner(std::string secret, const TokenEpochs* epochs = nullptr);
  std::string sign(const RealtimeClaims& claims) const;
  std::variant<RealtimeClaims, TokenError> verify(std::string_view token, std::int64_t now) const;

 private:
  std::string secret_;
  const TokenEpochs* epochs_;
};

}  // namespace zx::server
