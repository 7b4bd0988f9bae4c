#pragma once
// Sharing plain text with other apps: the phone's share sheet, the desktop's clipboard.
//
// Game code reaches it as currentDevice().service<zx::Share>(); null when the platform has none.

#include <string>

namespace zx {

// What became of a share: whether the text left the app and the line the player is told
// ("Copied to the clipboard", "Could not share"), empty when the platform shows its own.
struct ShareResult {
  bool handedOver = false;
  std::string told;
};

class Share {
 public:
  virtual ~Share() = default;
  // Match-finding screen's share button (private room code): offers `text` to the player's apps
  // under the chooser title `chooserTitle`. Called on the device's thread; answers at once.
  virtual ShareResult shareText(const std::string& text, const std::string& chooserTitle) = 0;
};

}  // namespace zx
