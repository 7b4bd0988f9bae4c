#pragma once
// What the page does outside the game: vibration, links in a new tab, the screenshot as a
// download of the canvas, pictures fetched by the browser. A page cannot close itself: quit is
// logged and remembered.

#include "platform/engine.h"

namespace zx::web {

class WebSystem final : public System {
 public:
  explicit WebSystem(Device& device) : device_(device) {}
  void vibrate() override;
  void openLink(std::string_view url) override;
  void quit() override;
  void captureScreenshot(std::string_view path) override;
  void downloadPicture(std::string_view url, std::function<void(PictureRef)> done) override;
  bool quitRequested() const { return quit_; }

 private:
  Device& device_;
  bool quit_ = false;
};

}  // namespace zx::web
