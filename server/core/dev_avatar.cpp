/*
 * Draws a small head-and-shoulders picture and encodes it as a PNG without any image library.
 * devAvatarPng hashes the seed into colours, packs one palette index per pixel into rows, wraps
 * the rows in a zlib stream of stored blocks and writes the chunks in order. The same seed and
 * size give the same bytes, and no state is kept beyond the checksum table. The two checksums
 * serve different layers: adler32 closes the zlib stream, crc32 closes each chunk.
 */
#include "server/core/dev_avatar.h"

#include <algorithm>
#include <array>
#include <vector>

namespace zx::server {

namespace {

// Table-driven, one byte a step; the table is built on first use. The inversion on entry and exit
// lets a caller pass an earlier result as `crc` to continue over more data.
std::uint32_t crc32(const std::uint8_t* data, std::size_t n, std::uint32_t crc = 0) {
  static const auto table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  crc = ~crc;
  for (std::size_t i = 0; i < n; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

// Both sums are reduced at every byte, so they cannot overflow. Empty input gives 1; the single
// byte 97 gives a = b = 98, that is 0x00620062.
std::uint32_t adler32(const std::vector<std::uint8_t>& data) {
  std::uint32_t a = 1, b = 0;
  for (std::uint8_t byte : data) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  return (b << 16) | a;
}

// Most significant byte first, as PNG lengths and both checksums need: 200 becomes 00 00 00 C8.
void putU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

void chunk(std::string& png, const char type[5], const std::vector<std::uint8_t>& data) {
  std::vector<std::uint8_t> out;
  putU32(out, static_cast<std::uint32_t>(data.size()));
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  // The checksum covers the type and the data but not the length, hence the skip of 4 bytes.
  putU32(out, crc32(out.data() + 4, out.size() - 4));
  png.append(out.begin(), out.end());
}

// A zlib stream of stored (uncompressed) deflate blocks: the pictures are tiny already.
std::vector<std::uint8_t> zlibStored(const std::vector<std::uint8_t>& raw) {
  std::vector<std::uint8_t> out{0x78, 0x01};
  constexpr std::size_t kBlock = 65535;
  std::size_t at = 0;
  // A do loop, so that empty input still yields the final block a valid stream needs. A 512-pixel
  // picture has 129 * 512 = 66048 raw bytes and takes two blocks, 65535 and 513.
  do {
    const std::size_t n = std::min(kBlock, raw.size() - at);
    const bool last = at + n == raw.size();
    out.push_back(last ? 1 : 0);
    // The length goes low byte first, then its complement: 10200 (0x27D8) is written D8 27 27 D8.
    out.push_back(static_cast<std::uint8_t>(n));
    out.push_back(static_cast<std::uint8_t>(n >> 8));
    out.push_back(static_cast<std::uint8_t>(~n));
    out.push_back(static_cast<std::uint8_t>(~n >> 8));
    out.insert(out.end(), raw.begin() + static_cast<std::ptrdiff_t>(at),
               raw.begin() + static_cast<std::ptrdiff_t>(at + n));
    at += n;
  } while (at < raw.size());
  putU32(out, adler32(raw));
  return out;
}

// Palette index of a pixel: 0 ground, 1 figure, 2 outline ring.
int paletteIndex(int x, int y, int size) {
  // Takes the pixel's centre and maps it to -0.5..0.5 on both axes, so the drawing looks the same
  // at any size. Whatever lies outside the inscribed circle is index 2; the head is a circle
  // slightly above the centre, the shoulders a larger one centred on the bottom edge.
  const float u = (x + 0.5f) / size - 0.5f, v = (y + 0.5f) / size - 0.5f;
  const float r2 = u * u + v * v;
  if (r2 > 0.25f) return 2;
  const float hx = u / 0.19f, hy = (v + 0.12f) / 0.19f;
  if (hx * hx + hy * hy <= 1) return 1;
  const float sx = u / 0.36f, sy = (v - 0.5f) / 0.36f;
  return sx * sx + sy * sy <= 1 ? 1 : 0;
}

// 32-bit FNV-1a: spreads similar seeds over different colours. It is not meant to hide the seed.
std::uint32_t seedHash(std::string_view seed) {
  std::uint32_t h = 2166136261u;
  for (char c : seed) h = (h ^ static_cast<std::uint8_t>(c)) * 16777619u;
  return h;
}

}  // namespace

std::string devAvatarPng(std::string_view seed, int size) {
  size = std::clamp(size, kDevAvatarMinSize, kDevAvatarMaxSize);
  const std::uint32_t h = seedHash(seed);
  // Each channel takes seven bits of the hash and lies in 60..187. The figure's colour adds 110,
  // capped at 255, so it is lighter than the ground.
  const std::uint8_t r = 60 + (h & 0x7F), g = 60 + ((h >> 8) & 0x7F), b = 60 + ((h >> 16) & 0x7F);
  auto lighter = [](std::uint8_t c) { return static_cast<std::uint8_t>(std::min(255, c + 110)); };
  // The order must match paletteIndex: ground, figure, then white.
  const std::vector<std::uint8_t> palette{r,          g,   b,   lighter(r), lighter(g),
                                          lighter(b), 255, 255, 255};

  // Four pixels fit in a byte and the row is rounded up: 17 pixels are 34 bits, so 5 bytes.
  const std::size_t rowBytes = (static_cast<std::size_t>(size) * 2 + 7) / 8;
  std::vector<std::uint8_t> raw;
  raw.reserve((rowBytes + 1) * size);
  for (int y = 0; y < size; ++y) {
    raw.push_back(0);  // filter: none
    std::vector<std::uint8_t> row(rowBytes, 0);
    // The leftmost pixel sits in the highest bits: x = 5 goes into row[1], shifted left by 4.
    for (int x = 0; x < size; ++x)
      row[x / 4] |= static_cast<std::uint8_t>(paletteIndex(x, y, size) << (6 - 2 * (x % 4)));
    raw.insert(raw.end(), row.begin(), row.end());
  }

  std::string png("\x89PNG\r\n\x1a\n", 8);
  std::vector<std::uint8_t> header;
  putU32(header, static_cast<std::uint32_t>(size));
  putU32(header, static_cast<std::uint32_t>(size));
  header.insert(header.end(),
                {2, 3, 0, 0, 0});  // 2 bits, palette, deflate, no filter, no interlace
  // PNG fixes this order: IHDR first, PLTE before IDAT, IEND last.
  chunk(png, "IHDR", header);
  chunk(png, "PLTE", palette);
  chunk(png, "IDAT", zlibStored(raw));
  chunk(png, "IEND", {});
  return png;
}

}  // namespace zx::server
