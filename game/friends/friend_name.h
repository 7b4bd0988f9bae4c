#pragma once
// How the friends window writes a friend's name: names of 14 or more characters show their
// first 12 and "...".

#include <string>
#include <string_view>

namespace zx::friends {

std::string shortFriendName(std::string_view name);
// ASCII letters in lower case; other bytes as they are.
std::string lowerCase(std::string_view s);

}  // namespace zx::friends
