#pragma once
// Sharing on a desktop: the text goes to the clipboard and the player is told so. Needs SDL's
// video running (the window's); without it the share fails and says so.

#include "platform/share.h"

namespace zx::sdl {

class ClipboardShare : public Share {
 public:
  static constexpr const char* Copied = "Copied: paste it to your friends";
  static constexpr const char* NotCopied = "Could not copy the code";

  ShareResult shareText(const std::string& text, const std::string& chooserTitle) override;
};

}  // namespace zx::sdl
