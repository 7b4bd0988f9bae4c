/*
 * Cuts received bytes into frame views, checking the header before any body is decoded, and wraps
 * encoded frames for sharing.
 */
#include "protocol/wire.h"

namespace zx::protocol {

const char* describe(DecodeError error) {
  switch (error) {
    case DecodeError::Truncated:
      return "truncated frame";
    case DecodeError::Oversize:
      return "frame too large";
    case DecodeError::BadVersion:
      return "unknown wire version";
    case DecodeError::UnknownOpcode:
      return "unknown opcode";
    case DecodeError::BadValue:
      return "invalid field value";
    case DecodeError::TrailingBytes:
      return "bytes after the last field";
  }
  return "unknown decode error";
}

SharedFrame share(std::vector<std::uint8_t> frame) {
  return std::make_shared<const std::vector<std::uint8_t>>(std::move(frame));
}

Decoded<FrameView> nextFrame(std::span<const std::uint8_t>& input, std::uint32_t maxFrameSize) {
  if (input.size() < 4) return DecodeError::Truncated;
  // Widening each byte first keeps the shift by 24 out of signed int.
  const std::uint32_t size = std::uint32_t(input[0]) | std::uint32_t(input[1]) << 8 |
                             std::uint32_t(input[2]) << 16 | std::uint32_t(input[3]) << 24;
  if (size > maxFrameSize) return DecodeError::Oversize;
  if (size < 2) return DecodeError::Truncated;  // version and opcode are always there
  // Subtracting is sound after the 4-byte check above, whereas 4 + size could wrap in 32 bits.
  if (input.size() - 4 < size) return DecodeError::Truncated;
  if (input[4] != kWireVersion) return DecodeError::BadVersion;
  // size is at least 2 here, so size - 2 cannot underflow; a size of 2 gives an empty body.
  FrameView view{input[5], input.subspan(kFrameHeaderSize, size - 2)};
  input = input.subspan(4 + size);
  return view;
}

}  // namespace zx::protocol
