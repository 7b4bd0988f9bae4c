/*
 * Turns a web address into a decoded picture, from the disk cache when it is there and from the
 * network otherwise. download() answers from the cache or starts a fetch whose callback leaves its
 * result in a shared Pending; poll() posts itself again until that result is there, and finish()
 * decodes it, stores it and calls the handler. Cached and fetched bytes go through the same
 * decodePicture(), which reads the size from the header before SDL_image unpacks anything. File
 * write times serve as last-use times: fromCache() renews them and trimCache() deletes the oldest
 * first.
 */
#include "engine/sdl/picture_download.h"

#include <SDL.h>
#include <SDL_image.h>
#include <openssl/evp.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <system_error>
#include <vector>

namespace zx::sdl {

namespace fs = std::filesystem;

namespace {

// The casts keep bytes from 0x80 up from turning negative where char is signed; 0x01 0x90 gives
// 400. These readers check no bounds, so callers test the length first.
int be16(std::string_view b, std::size_t at) {
  return (static_cast<std::uint8_t>(b[at]) << 8) | static_cast<std::uint8_t>(b[at + 1]);
}
long be32(std::string_view b, std::size_t at) {
  return (static_cast<long>(be16(b, at)) << 16) | be16(b, at + 2);
}
int le16(std::string_view b, std::size_t at) {
  return static_cast<std::uint8_t>(b[at]) | (static_cast<std::uint8_t>(b[at + 1]) << 8);
}

// Walks the segments after the two-byte start marker until a frame header, which holds the size.
// Each step skips the marker's two bytes plus the length, which counts itself: a length of 16
// moves on by 18.
std::optional<PictureHeader> jpegHeader(std::string_view b) {
  std::size_t at = 2;
  // The furthest byte read below is at + 8, the low half of the width.
  while (at + 9 < b.size()) {
    if (static_cast<std::uint8_t>(b[at]) != 0xFF) return std::nullopt;
    const std::uint8_t marker = static_cast<std::uint8_t>(b[at + 1]);
    if (marker == 0xFF) {  // fill byte
      ++at;
      continue;
    }
    // These three codes lie inside the range but start no frame, so their segments are skipped
    // like others.
    const bool startOfFrame =
        marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    // A frame header stores height before width, hence the offsets in reverse.
    if (startOfFrame) return PictureHeader{"JPG", be16(b, at + 7), be16(b, at + 5)};
    const int length = be16(b, at + 2);
    if (length < 2) return std::nullopt;
    at += 2 + static_cast<std::size_t>(length);
  }
  return std::nullopt;
}

std::string sha256Hex(std::string_view text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  EVP_Digest(text.data(), text.size(), digest, &n, EVP_sha256(), nullptr);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned int i = 0; i < n; ++i) {
    out += kHex[digest[i] >> 4];
    out += kHex[digest[i] & 15];
  }
  return out;
}

// The address without its query: tokens in it stay out of the log.
std::string forLog(std::string_view url) {
  return std::string(url.substr(0, std::min<std::size_t>(url.find('?'), 160)));
}

}  // namespace

// The 24 bytes reach just past the PNG's height: 8 of signature, 4 of chunk length, 4 of IHDR,
// then 4 each for width and height.
std::optional<PictureHeader> readPictureHeader(std::string_view b) {
  if (b.size() >= 24 && b.substr(0, 8) == std::string_view("\x89PNG\r\n\x1a\n", 8) &&
      b.substr(12, 4) == "IHDR") {
    const long w = be32(b, 16), h = be32(b, 20);
    // The bound makes the narrowing to int lossless. Zero sizes in a JPEG or GIF pass this
    // function and are refused by decodePicture().
    if (w > 0 && h > 0 && w <= 1'000'000 && h <= 1'000'000)
      return PictureHeader{"PNG", static_cast<int>(w), static_cast<int>(h)};
    return std::nullopt;
  }
  if (b.size() >= 4 && static_cast<std::uint8_t>(b[0]) == 0xFF &&
      static_cast<std::uint8_t>(b[1]) == 0xD8)
    return jpegHeader(b);
  if (b.size() >= 10 && (b.substr(0, 6) == "GIF87a" || b.substr(0, 6) == "GIF89a"))
    return PictureHeader{"GIF", le16(b, 6), le16(b, 8)};
  return std::nullopt;
}

PictureRef decodePicture(const std::string& name, std::string_view bytes) {
  const auto header = readPictureHeader(bytes);
  if (!header) {
    spdlog::warn("picture {}: not a PNG, JPEG or GIF", forLog(name));
    return nullptr;
  }
  // Decided before decoding: at 2048 a side the pixels take at most 16 MiB at four bytes each.
  if (header->width <= 0 || header->height <= 0 || header->width > kMaxPictureSide ||
      header->height > kMaxPictureSide) {
    spdlog::warn("picture {}: {} x {} is beyond {} a side", forLog(name), header->width,
                 header->height, kMaxPictureSide);
    return nullptr;
  }
  // SDL reads `bytes` in place, so they must outlive the decode; the 1 below has the loader close
  // `rw`, on failure too.
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)> loaded(IMG_LoadTyped_RW(rw, 1, header->type),
                                                              SDL_FreeSurface);
  // The limit was applied to the header's size, so a surface of any other size is refused.
  if (!loaded || loaded->w != header->width || loaded->h != header->height) {
    spdlog::warn("picture {}: does not decode: {}", forLog(name),
                 loaded ? "size differs" : IMG_GetError());
    return nullptr;
  }
  return pictureFromSurface(name, *loaded);
}

PictureRef pictureFromSurface(const std::string& name, SDL_Surface& surface) {
  std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)> rgba(
      SDL_ConvertSurfaceFormat(&surface, SDL_PIXELFORMAT_RGBA8888, 0), SDL_FreeSurface);
  if (!rgba) return nullptr;
  std::vector<uint32_t> px(static_cast<size_t>(rgba->w) * rgba->h);
  // Copied row by row, since the pitch may exceed four bytes times the width.
  for (int y = 0; y < rgba->h; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(rgba->pixels) +
                                                        y * rgba->pitch);
    std::copy(row, row + rgba->w, px.begin() + static_cast<ptrdiff_t>(y) * rgba->w);
  }
  return std::make_shared<const Picture>(name, rgba->w, rgba->h, std::move(px));
}

// Shared by the fetcher's callback and the posted checks, so it lives until both let go, even if
// PictureDownloads goes first. Only `result` needs the mutex: the other fields are filled in
// before the fetch starts.
struct PictureDownloads::Pending {
  std::string url;
  std::function<void(PictureRef)> done;
  std::mutex mutex;
  std::optional<FetchResult> result;  // set on the fetcher's thread
};

PictureDownloads::PictureDownloads(Device& device, std::string cacheDir, FetchLimits limits,
                                   std::uintmax_t cacheBytes)
    : device_(device),
      cacheDir_(std::move(cacheDir)),
      limits_(limits),
      cacheBytes_(cacheBytes),
      fetcher_(limits) {}

// Hashing gives a name of fixed length with no character of the address in the path.
std::string PictureDownloads::cachePath(std::string_view url) const {
  if (cacheDir_.empty()) return {};
  return (fs::path(cacheDir_) / (sha256Hex(url) + ".img")).string();
}

// Refusals and cache hits are posted too, so `done` comes on a later frame in these cases as well.
// The object must be owned by a shared_ptr, or the check in poll() finds no owner and drops the
// fetch.
void PictureDownloads::download(std::string_view url, std::function<void(PictureRef)> done) {
  const std::string address(url);
  if (!parseWebAddress(address)) {
    spdlog::info("picture {}: not an http(s) address; not downloaded", forLog(address));
    device_.post([done = std::move(done)] {
      if (done) done(nullptr);
    });
    return;
  }
  if (auto cached = fromCache(address)) {
    device_.post([done = std::move(done), cached] {
      if (done) done(cached);
    });
    return;
  }
  auto pending = std::make_shared<Pending>();
  pending->url = address;
  pending->done = std::move(done);
  fetcher_.fetch(address, [pending](FetchResult result) {
    std::lock_guard lock(pending->mutex);
    pending->result = std::move(result);
  });
  poll(std::move(pending));
}

void PictureDownloads::poll(std::shared_ptr<Pending> pending) {
  // The check holds only a weak reference: once the owner is gone the chain ends and `done` is not
  // called.
  device_.post([weak = weak_from_this(), pending = std::move(pending)]() mutable {
    auto self = weak.lock();
    if (!self) return;
    std::optional<FetchResult> result;
    {
      std::lock_guard lock(pending->mutex);
      // Swapping takes the result out under the lock, so decoding does not hold up the fetcher's
      // thread.
      result.swap(pending->result);
    }
    if (!result) return self->poll(std::move(pending));
    self->finish(*pending, *result);
  });
}

void PictureDownloads::finish(const Pending& pending, const FetchResult& result) {
  PictureRef picture;
  if (!result.error.empty())
    spdlog::warn("picture {}: {}", forLog(pending.url), result.error);
  else
    picture = decodePicture(pending.url, result.body);
  // The bytes are stored as received, and only once they have decoded.
  if (picture) toCache(pending.url, result.body);
  if (pending.done) pending.done(picture);
}

PictureRef PictureDownloads::fromCache(const std::string& url) const {
  const std::string path = cachePath(url);
  std::error_code ec;
  if (path.empty() || !fs::is_regular_file(path, ec)) return nullptr;
  const auto size = fs::file_size(path, ec);
  std::string bytes;
  // A file above the download limit is not read; its empty `bytes` get it removed below.
  if (!ec && size <= limits_.maxBytes) {
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  auto picture = bytes.empty() ? nullptr : decodePicture(url, bytes);
  if (!picture)
    fs::remove(path, ec);  // damaged: fetched again
  else
    fs::last_write_time(path, fs::file_time_type::clock::now(), ec);  // recently used
  return picture;
}

void PictureDownloads::toCache(const std::string& url, const std::string& bytes) const {
  const std::string path = cachePath(url);
  if (path.empty()) return;
  std::error_code ec;
  fs::create_directories(cacheDir_, ec);
  // Written beside its final name and then renamed, so fromCache() does not meet a half-written
  // file under the .img name. The inner block closes the stream before the rename.
  const std::string temp = path + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
      spdlog::warn("picture cache: {} not written", temp);
      fs::remove(temp, ec);
      return;
    }
  }
  fs::rename(temp, path, ec);
  if (ec) fs::remove(temp, ec);
  trimCache();
}

// Every opponent's picture lands here: without a bound the folder would only grow.
void PictureDownloads::trimCache() const {
  struct Entry {
    fs::path path;
    fs::file_time_type used;
    std::uintmax_t bytes;
  };
  std::vector<Entry> entries;
  std::uintmax_t total = 0;
  std::error_code ec;
  for (const auto& item : fs::directory_iterator(cacheDir_, ec)) {
    if (item.path().extension() != ".img") continue;
    std::error_code one;
    const auto bytes = item.file_size(one);
    const auto used = item.last_write_time(one);
    if (one) continue;
    entries.push_back({item.path(), used, bytes});
    total += bytes;
  }
  if (total <= cacheBytes_) return;
  std::sort(entries.begin(), entries.end(),
            [](const Entry& a, const Entry& b) { return a.used < b.used; });
  // With a 16 MiB limit and 17 MiB stored, removing an oldest file of 2 MiB leaves 15 and ends the
  // loop. A file that cannot be removed still counts, so the next oldest goes too.
  for (const Entry& e : entries) {
    if (total <= cacheBytes_) break;
    if (fs::remove(e.path, ec)) total -= e.bytes;
  }
}

}  // namespace zx::sdl
