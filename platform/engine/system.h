#pragma once
// What the device does outside the game: the headless backend records every request.

#include <functional>
#include <string_view>

#include "platform/engine/picture.h"

namespace zx {

class System {
 public:
  virtual ~System() = default;
  // The die when it rolls, unless the player turned vibration off.
  virtual void vibrate() = 0;
  // No game caller yet (a store or help link would): opens the URL outside the app.
  virtual void openLink(std::string_view url) = 0;
  // The main menu's quit button and the back key outside an edit.
  virtual void quit() = 0;
  // The match screen's share button: writes what the screen shows as PNG.
  virtual void captureScreenshot(std::string_view path) = 0;
  // No game caller yet (avatars from a URL would). Calls back on the device's frame with the
  // picture, or null when it could not be had.
  virtual void downloadPicture(std::string_view url, std::function<void(PictureRef)> done) = 0;
};

}  // namespace zx
