#pragma once
// libsodium helpers shared by tokens, tickets and the dev social provider. Internal to the core.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zx::server::crypto {

// Must succeed before any other call; safe to call many times.
void ensureInitialised();
std::string base64url(const std::vector<std::uint8_t>& bytes);
std::optional<std::vector<std::uint8_t>> fromBase64url(std::string_view text);
std::string hex(const std::uint8_t* bytes, std::size_t n);
std::vector<std::uint8_t> hmacSha256(const std::string& key,
                                     const std::vector<std::uint8_t>& message);
// Constant-time comparison of equal-length buffers; false when lengths differ.
bool equalMacs(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b);

// "<b64 payload>.<b64 mac>" signed with `key`, and its check; `prefix` is prepended as is.
std::string signedText(const std::string& key, const std::vector<std::uint8_t>& payload,
                       std::string_view prefix = {});
// The payload when the signature matches; nullopt for a malformed text or a bad signature
// (badSignature tells which).
std::optional<std::vector<std::uint8_t>> openSignedText(const std::string& key,
                                                        std::string_view text, bool& badSignature,
                                                        std::string_view prefix = {});

}  // namespace zx::server::crypto
