#pragma once
// The holder of the built-in avatar and emoji pictures. It sits on the scene object
// "StaticGameVariablesContainer", created with the first screen and kept across screen loads;
// the screen builder fills it.

#include <string_view>
#include <vector>

#include "platform/engine.h"

namespace zx {

class StaticGameVariablesController : public Component {
 public:
  static constexpr std::string_view ObjectName = "StaticGameVariablesContainer";

  std::vector<PictureRef> avatars;
  // All emoji pictures, pack after pack: emoji number e is emoji[e].
  std::vector<PictureRef> emoji;
  int emojiPerPack = 0;
  int packsCount = 0;  // the free pack included

  // The controller of the current device's scene, or null (logged) when the object is missing.
  static StaticGameVariablesController* find();
};

}  // namespace zx
