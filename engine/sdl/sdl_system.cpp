/*
 * Carries out the game's system requests through SDL and hands picture downloads to a
 * PictureDownloads made on first use. Failures to open a link, write a screenshot or load a file
 * are logged, not thrown.
 */
#include "engine/sdl/sdl_system.h"

#include <SDL.h>
#include <SDL_image.h>
#include <spdlog/spdlog.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string_view>

#include "engine/engine_device.h"
#include "engine/sdl/picture_download.h"

namespace zx::sdl {

void SdlSystem::vibrate() {
  ++vibrations_;
  spdlog::debug("vibrate");
}

void SdlSystem::openLink(std::string_view url) {
  // SDL needs a terminated string, which a string_view does not promise.
  const std::string u(url);
  if (SDL_OpenURL(u.c_str()) != 0) spdlog::warn("open link {}: {}", u, SDL_GetError());
}

void SdlSystem::captureScreenshot(std::string_view path) {
  const std::string p(path);
  // With no writer set, the request counts as failed and is logged.
  if (!screenshotWriter || !screenshotWriter(p)) spdlog::warn("screenshot {} not written", p);
}

namespace {
// A device of another type gives an empty folder, which turns the disk cache off.
std::string dataDirOf(Device& device) {
  auto* engineDevice = dynamic_cast<EngineDevice*>(&device);
  return engineDevice ? engineDevice->config().dataDir : std::string();
}

// A server on this machine or its network (development) serves its pictures from there.
FetchLimits limitsFromEnvironment() {
  FetchLimits limits;
  const char* allow = std::getenv("ZANDORIX_PICTURES_FROM_LOCAL_NETWORK");
  // Only the exact value 1 allows private addresses; unset or anything else leaves them refused.
  limits.allowPrivateAddresses = allow && std::string_view(allow) == "1";
  return limits;
}
}  // namespace

SdlSystem::SdlSystem(Device& device)
    : SdlSystem(device, dataDirOf(device), limitsFromEnvironment()) {}
SdlSystem::~SdlSystem() = default;

void SdlSystem::downloadPicture(std::string_view url, std::function<void(PictureRef)> done) {
  if (!downloads_)
    downloads_ = std::make_shared<PictureDownloads>(
        device_,
        dataDir_.empty() ? std::string()
                         : (std::filesystem::path(dataDir_) / "picture-cache").string(),
        limits_);
  downloads_->download(url, std::move(done));
}

PictureRef loadPictureFile(const std::string& path) {
  std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)> loaded(IMG_Load(path.c_str()),
                                                              SDL_FreeSurface);
  if (!loaded) {
    spdlog::warn("picture {}: {}", path, IMG_GetError());
    return nullptr;
  }
  // The pixels are copied into the picture, so the surface can be freed on return.
  return pictureFromSurface(path, *loaded);
}

}  // namespace zx::sdl
