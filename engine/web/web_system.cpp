/*
 * Passes the game's requests to the page through the zxw_ bridge functions. A picture download has
 * two halves: downloadPicture files the callback under a request number, and zxw_picture_arrived
 * later takes it out by that number, builds the picture and posts the callback to the device.
 */
#include "engine/web/web_system.h"

#include <emscripten/emscripten.h>
#include <spdlog/spdlog.h>

#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/web/js_bridge.h"

namespace zx::web {

namespace {

struct PendingPicture {
  Device* device;
  std::string url;
  std::function<void(PictureRef)> done;
};

// One table for every WebSystem, because the browser's answer carries a number and no object.
std::unordered_map<int, PendingPicture>& pendingPictures() {
  static std::unordered_map<int, PendingPicture> pending;
  return pending;
}

}  // namespace

void WebSystem::vibrate() { zxw_vibrate(40); }

void WebSystem::openLink(std::string_view url) {
  zxw_open_link(url.data(), static_cast<int>(url.size()));
}

void WebSystem::quit() {
  spdlog::info("quit requested: a page stays open");
  quit_ = true;
}

void WebSystem::captureScreenshot(std::string_view path) {
  zxw_save_canvas(path.data(), static_cast<int>(path.size()));
}

void WebSystem::downloadPicture(std::string_view url, std::function<void(PictureRef)> done) {
  static int nextRequest = 1;
  const int request = nextRequest++;
  // Filed before the bridge call, so that even an immediate answer finds its entry.
  pendingPictures().emplace(request, PendingPicture{&device_, std::string(url), std::move(done)});
  zxw_download_picture(request, url.data(), static_cast<int>(url.size()));
}

}  // namespace zx::web

// The browser's answer to zxw_download_picture: RGBA bytes, or null when it failed.
extern "C" EMSCRIPTEN_KEEPALIVE void zxw_picture_arrived(int request, const uint8_t* rgba,
                                                         int width, int height) {
  auto& pending = zx::web::pendingPictures();
  auto it = pending.find(request);
  if (it == pending.end()) return;
  // Taken out of the table first: a second answer with the same number finds nothing and is
  // dropped.
  auto job = std::move(it->second);
  pending.erase(it);
  zx::PictureRef picture;
  if (rgba && width > 0 && height > 0) {
    std::vector<uint32_t> px(static_cast<size_t>(width) * height);
    // Red ends up in the top byte: 1, 2, 3, 255 becomes 0x010203FF.
    for (size_t i = 0; i < px.size(); ++i)
      px[i] = uint32_t(rgba[i * 4]) << 24 | uint32_t(rgba[i * 4 + 1]) << 16 |
              uint32_t(rgba[i * 4 + 2]) << 8 | rgba[i * 4 + 3];
    picture = std::make_shared<zx::Picture>(job.url, width, height, std::move(px));
  }
  // A failed download is posted too, with an empty picture, so the caller hears of either outcome.
  if (job.done) job.device->post([done = std::move(job.done), picture] { done(picture); });
}
