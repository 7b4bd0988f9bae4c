/*
 * Tests the four names against one shared rule and gives a single message whichever of them
 * failed, so the caller learns the limits but not the culprit.
 */
#include "server/core/connect_check.h"

#include "rules/text_rules.h"

namespace zx::server {

std::optional<std::string> checkConnectNames(const std::string& userId, const std::string& username,
                                             const std::string& appId,
                                             const std::string& appVersion, std::size_t maxBytes) {
  const auto fits = [maxBytes](const std::string& s, bool mayBeEmpty) {
    // Length counts bytes, not characters: with `maxBytes` 64, a 64-byte name fits and one of 65
    // is refused.
    return (mayBeEmpty || !s.empty()) && s.size() <= maxBytes && rules::isCleanName(s);
  };
  if (fits(userId, false) && fits(username, true) && fits(appId, false) && fits(appVersion, false))
    return std::nullopt;
  const std::string limit = std::to_string(maxBytes);
  return "user id, app id and version must be 1 to " + limit + " bytes, the user name at most " +
         limit + ", all UTF-8 without control characters";
}

}  // namespace zx::server
