/*
 * Expands a player's stored pack lists into flat lists of usable phrases and emoji numbers. The
 * loops fix the order, so the order of entries in the stored list doesn't matter.
 */
#include "game/economy/owned_packs.h"

#include "game/config/static_strings.h"
#include "game/session/pack_list.h"

namespace zx::economy {

std::vector<std::string> unlockedPhrases(std::string_view chatsList) {
  std::vector<std::string> phrases(StaticStrings::chatMessages.begin(),
                                   StaticStrings::chatMessages.end());
  for (size_t k = 0; k < StaticStrings::chatMessagesExtended.size(); ++k)
    if (packListOwns(chatsList, static_cast<int>(k)))
      for (const char* phrase : StaticStrings::chatMessagesExtended[k])
        phrases.emplace_back(phrase);
  return phrases;
}

std::vector<int> unlockedEmoji(std::string_view emojiList, int packsCount, int emojiPerPack) {
  std::vector<int> numbers;
  for (int p = 0; p < packsCount; ++p)
    if (p == 0 || packListOwns(emojiList, p - 1))
      for (int e = 0; e < emojiPerPack; ++e) numbers.push_back(p * emojiPerPack + e);
  return numbers;
}

}  // namespace zx::economy
