/*
 * Turns claims into signed text and back. sign() writes the fields in a fixed order that verify()
 * must read in the same order, so a layout change needs a new version number and a branch in
 * verify(). The signature is checked before any claim is parsed, then come layout, expiry and
 * epoch.
 */
#include "server/core/realtime_token.h"

#include "protocol/byte_io.h"
#include "server/core/crypto_util.h"

namespace zx::server {

namespace {
constexpr std::uint8_t kClaimsVersionWithoutEpoch = 1;
constexpr std::uint8_t kClaimsVersion = 2;
}  // namespace

const char* describe(TokenError error) {
  switch (error) {
    case TokenError::Malformed:
      return "malformed token";
    case TokenError::BadSignature:
      return "token signature does not match";
    case TokenError::Expired:
      return "token expired";
    case TokenError::Ended:
      return "token ended by a logout or password change";
  }
  return "bad token";
}

// `epochs` is kept as a bare pointer, so it must outlive the signer; null turns the epoch check
// off.
TokenSigner::TokenSigner(std::string secret, const TokenEpochs* epochs)
    : secret_(std::move(secret)), epochs_(epochs) {
  crypto::ensureInitialised();
}

std::string TokenSigner::sign(const RealtimeClaims& claims) const {
  std::vector<std::uint8_t> payload;
  protocol::ByteWriter w(payload);
  w.u8(kClaimsVersion);
  w.text(claims.playerId);
  w.text(claims.appId);
  w.i64(claims.expiresAt);
  w.i64(claims.epoch);
  return crypto::signedText(secret_, payload);
}

std::variant<RealtimeClaims, TokenError> TokenSigner::verify(std::string_view token,
                                                             std::int64_t now) const {
  bool badSignature = false;
  auto payload = crypto::openSignedText(secret_, token, badSignature);
  if (!payload) return badSignature ? TokenError::BadSignature : TokenError::Malformed;
  protocol::ByteReader r(*payload);
  RealtimeClaims claims;
  const std::uint8_t version = r.u8();
  if (version != kClaimsVersion && version != kClaimsVersionWithoutEpoch)
    return TokenError::Malformed;
  claims.playerId = r.text();
  claims.appId = r.text();
  claims.expiresAt = r.i64();
  // A version 1 token keeps epoch 0, so it is Ended once its player's current epoch reaches 1.
  if (version == kClaimsVersion) claims.epoch = r.i64();
  if (r.finish()) return TokenError::Malformed;
  // The expiry second itself is already too late: expiresAt 1000 fails at now 1000 and passes at
  // 999.
  if (claims.expiresAt <= now) return TokenError::Expired;
  if (epochs_ && claims.epoch < epochs_->current(claims.playerId)) return TokenError::Ended;
  return claims;
}

}  // namespace zx::server
