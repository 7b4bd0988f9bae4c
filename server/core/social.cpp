/*
 * Makes and checks signed development login tokens. The maker serialises version, subject, name
 * and expiry and signs those bytes; verify opens the signature first, then reads the fields back
 * in the same order, so the two must change together.
 */
#include "server/core/social.h"

#include "protocol/byte_io.h"
#include "server/core/crypto_util.h"

namespace zx::server {

namespace {
constexpr std::string_view kDevPrefix = "dev.";
constexpr std::uint8_t kDevVersion = 1;
}  // namespace

DevSocialProvider::DevSocialProvider(std::string secret, NowFn now)
    : secret_(std::move(secret)), now_(std::move(now)) {
  crypto::ensureInitialised();
}

std::variant<SocialIdentity, SocialError> DevSocialProvider::verify(std::string_view accessToken) {
  // An empty secret switches the provider off before the token is even looked at.
  if (secret_.empty()) return SocialError::Unavailable;
  bool badSignature = false;
  auto payload = crypto::openSignedText(secret_, accessToken, badSignature, kDevPrefix);
  if (!payload) return SocialError::Invalid;
  protocol::ByteReader r(*payload);
  SocialIdentity id{"dev", {}, {}};
  if (r.u8() != kDevVersion) return SocialError::Invalid;
  id.subject = r.text();
  id.name = r.text();
  const std::int64_t expiresAt = r.i64();
  // Asked after the last read, so a payload that did not parse is refused before its expiry is
  // compared.
  if (r.finish() || id.subject.empty()) return SocialError::Invalid;
  // The expiry second itself is too late: expiresAt 100 fails once now_() returns 100.
  if (expiresAt <= now_()) return SocialError::Expired;
  return id;
}

std::string makeDevSocialToken(const std::string& secret, const std::string& subject,
                               const std::string& name, std::int64_t expiresAt) {
  crypto::ensureInitialised();
  std::vector<std::uint8_t> payload;
  protocol::ByteWriter w(payload);
  w.u8(kDevVersion);
  w.text(subject);
  w.text(name);
  w.i64(expiresAt);
  return crypto::signedText(secret, payload, kDevPrefix);
}

}  // namespace zx::server
