#pragma once
// The rule for the names players choose for themselves (the nickname dialog and the profile
// editor), the same as the server's for display names: surrounding white space trimmed, then 1
// to 64 bytes of valid UTF-8 without control, bidirectional formatting or invisible characters.

#include <optional>
#include <string>
#include <string_view>

namespace zx::menu {

inline constexpr size_t kMaxPlayerNameBytes = 64;

// The trimmed name when it passes, else nullopt.
std::optional<std::string> acceptedPlayerName(std::string_view typed);

}  // namespace zx::menu
