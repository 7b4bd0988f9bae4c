#pragma once
// The names a realtime Connect carries, checked the same way by the room service and the
// chat hub before the token is looked at.

#include <cstddef>
#include <optional>
#include <string>

namespace zx::server {

// Why the names are refused, or nullopt. User id, app id and version: 1 to `maxBytes` bytes;
// user name: at most `maxBytes`; all UTF-8 without control characters.
std::optional<std::string> checkConnectNames(const std::string& userId, const std::string& username,
                                             const std::string& appId,
                                             const std::string& appVersion, std::size_t maxBytes);

}  // namespace zx::server
