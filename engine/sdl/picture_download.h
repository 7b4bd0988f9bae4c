#pragma once
// Pictures from the network for SdlSystem::downloadPicture: fetched over HTTP(S) with a size
// cap and a time-out, checked before decoding (PNG, JPEG or GIF by their own headers, at most
// kMaxPictureSide pixels a side, so a tiny file cannot unpack into gigabytes), decoded with
// SDL_image and kept in an on-disk cache named by the address's SHA-256, of at most
// kPictureCacheBytes (the least recently used go first). Addresses come from
// other players' profiles, so they are never read as local files.
//
// The fetch runs on the fetcher's thread; the device sees nothing of it but its own frames:
// a posted check per frame picks the answer up, so a device going away mid-fetch is safe.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "engine/sdl/http_fetch.h"
#include "platform/engine.h"

struct SDL_Surface;

namespace zx::sdl {

inline constexpr int kMaxPictureSide = 2048;
inline constexpr std::uintmax_t kPictureCacheBytes = 16u << 20;

// Width and height from a PNG, JPEG or GIF header; nothing for anything else.
struct PictureHeader {
  const char* type;  // SDL_image's name of the format
  int width, height;
};
std::optional<PictureHeader> readPictureHeader(std::string_view bytes);
// The picture, or null (logged) when the bytes are not an acceptable picture.
PictureRef decodePicture(const std::string& name, std::string_view bytes);
// The surface's pixels as a picture in the engine's RGBA layout; null when SDL cannot convert it.
PictureRef pictureFromSurface(const std::string& name, SDL_Surface& surface);

class PictureDownloads : public std::enable_shared_from_this<PictureDownloads> {
 public:
  // `cacheDir` empty: no cache.
  PictureDownloads(Device& device, std::string cacheDir, FetchLimits limits = {},
                   std::uintmax_t cacheBytes = kPictureCacheBytes);

  // `done` once, on a later frame of the device, with the picture or null.
  void download(std::string_view url, std::function<void(PictureRef)> done);

  std::string cachePath(std::string_view url) const;

 private:
  struct Pending;
  void poll(std::shared_ptr<Pending> pending);
  void finish(const Pending& pending, const FetchResult& result);
  PictureRef fromCache(const std::string& url) const;
  void toCache(const std::string& url, const std::string& bytes) const;
  void trimCache() const;

  Device& device_;
  std::string cacheDir_;
  FetchLimits limits_;
  std::uintmax_t cacheBytes_;
  HttpFetcher fetcher_;
};

}  // namespace zx::sdl
