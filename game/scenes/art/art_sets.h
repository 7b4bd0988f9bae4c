#pragma once
// The numbered picture sets of the catalogue: built-in avatars and the emoji packs.

#include <string>

namespace zx::art {

inline constexpr int kAvatarCount = 16;
inline constexpr int kEmojiPacks = 6;
inline constexpr int kEmojiPerPack = 8;

inline std::string avatarName(int i) {
  return "avatar_" + std::to_string(i);
}  // 0 .. kAvatarCount-1
inline std::string emojiName(int e) { return "emoji_" + std::to_string(e); }  // pack * 8 + k
inline std::string emojiPackIconName(int pack) { return "emoji_pack_" + std::to_string(pack); }

}  // namespace zx::art
