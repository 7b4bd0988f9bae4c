#pragma once
// What the local player's pack lists unlock: the phrases of the chat window in their order (the
// free ones, then each owned phrase pack) and the emoji numbers (the free first pack, then each
// owned emoji pack). Emoji pack p >= 1 is owned when the "Emoji" list holds p - 1.

#include <string>
#include <string_view>
#include <vector>

namespace zx::economy {

std::vector<std::string> unlockedPhrases(std::string_view chatsList);
std::vector<int> unlockedEmoji(std::string_view emojiList, int packsCount, int emojiPerPack);

}  // namespace zx::economy
