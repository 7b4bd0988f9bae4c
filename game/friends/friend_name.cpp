#include "game/friends/friend_name.h"

namespace zx::friends {

namespace {
bool continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }
}  // namespace

std::string shortFriendName(std::string_view name) {
  // Characters, not bytes: a name in any script is cut between two of its characters.
  size_t characters = 0, cut = name.size();
  for (size_t i = 0; i < name.size(); ++i) {
    if (continuation(name[i])) continue;
    if (characters == 12) cut = i;
    ++characters;
  }
  if (characters < 14) return std::string(name);
  return std::string(name.substr(0, cut)) + "...";
}

std::string lowerCase(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

}  // namespace zx::friends
