/*
 * Builds masked client frames at the end of a caller's buffer and parses unmasked server frames
 * from the start of a byte span. The splitter's feed() reaches next() through split(), which calls
 * it repeatedly until it returns 0 for an incomplete frame or kBroken. Before returning kBroken,
 * next() stores the reason in error_.
 */
#include "bench/load/ws_client_framing.h"

namespace zx::load {

void appendClientFrame(std::vector<std::uint8_t>& out, WsOp op,
                       std::span<const std::uint8_t> payload, std::uint32_t mask) {
  const std::size_t size = payload.size();
  // 14 bytes is the largest header: 2 fixed, 8 of extended length and 4 of mask key.
  std::uint8_t header[14];
  std::size_t n = 0;
  header[n++] = static_cast<std::uint8_t>(0x80 | static_cast<std::uint8_t>(op));
  if (size < 126) {
    header[n++] = static_cast<std::uint8_t>(0x80 | size);
  } else if (size <= 0xffff) {
    // A 300-byte payload gives length bytes 126, 1, 44, since 300 = 1 * 256 + 44.
    header[n++] = 0x80 | 126;
    header[n++] = static_cast<std::uint8_t>(size >> 8);
    header[n++] = static_cast<std::uint8_t>(size);
  } else {
    header[n++] = 0x80 | 127;
    for (int i = 0; i < 8; ++i)
      header[n++] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(size) >> (56 - 8 * i));
  }
  const std::uint8_t key[4] = {
      static_cast<std::uint8_t>(mask >> 24), static_cast<std::uint8_t>(mask >> 16),
      static_cast<std::uint8_t>(mask >> 8), static_cast<std::uint8_t>(mask)};
  for (std::uint8_t k : key) header[n++] = k;
  const std::size_t at = out.size();
  out.resize(at + n + size);
  std::uint8_t* p = out.data() + at;
  for (std::size_t i = 0; i < n; ++i) p[i] = header[i];
  p += n;
  for (std::size_t i = 0; i < size; ++i) p[i] = payload[i] ^ key[i & 3];
}

std::size_t WsFrameSplitter::next(std::span<const std::uint8_t> bytes, WsFrame& frame) {
  if (bytes.size() < 2) return 0;
  const std::uint8_t first = bytes[0], second = bytes[1];
  if (first & 0x70) return error_ = "reserved bits set", kBroken;
  if (second & 0x80) return error_ = "a masked frame from the server", kBroken;
  const std::uint8_t op = first & 0x0f;
  if ((op > 2 && op < 8) || op > 10)
    return error_ = "unknown opcode " + std::to_string(op), kBroken;
  std::size_t header = 2;
  std::uint64_t size = second & 0x7f;
  if (size == 126) {
    if (bytes.size() < 4) return 0;
    size = std::uint64_t(bytes[2]) << 8 | bytes[3];
    header = 4;
  } else if (size == 127) {
    if (bytes.size() < 10) return 0;
    size = 0;
    for (int i = 0; i < 8; ++i) size = size << 8 | bytes[2 + i];
    header = 10;
  }
  // Checked before the payload has arrived, so feed() doesn't keep buffering an oversized frame;
  // it also makes the later casts to size_t lossless.
  if (size > maxPayload_) return error_ = "a frame of " + std::to_string(size) + " bytes", kBroken;
  // Can't wrap: the checks above ensure at least `header` bytes.
  if (bytes.size() - header < size) return 0;
  frame.op = static_cast<WsOp>(op);
  frame.final = (first & 0x80) != 0;
  // A view into `bytes`, not a copy.
  frame.payload = bytes.subspan(header, static_cast<std::size_t>(size));
  return header + static_cast<std::size_t>(size);
}

}  // namespace zx::load
