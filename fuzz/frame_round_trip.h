#pragma once
// Shared by the frame fuzz targets: whatever decodes must encode back to bytes that decode to
// the same encoding. appendFrame is found by argument-dependent lookup in the codec's namespace.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <vector>

#include "protocol/wire.h"

namespace zx::fuzz {

template <class Message>
void roundTrip(const std::vector<Message>& messages,
               std::optional<zx::protocol::DecodeError> (*decodeAll)(std::span<const std::uint8_t>,
                                                                     std::vector<Message>&,
                                                                     std::uint32_t)) {
  std::vector<std::uint8_t> encoded;
  for (const auto& m : messages) appendFrame(encoded, m);
  if (encoded.empty()) return;
  std::vector<Message> again;
  if (decodeAll(encoded, again, zx::protocol::kMaxFrameSize)) std::abort();
  std::vector<std::uint8_t> reencoded;
  for (const auto& m : again) appendFrame(reencoded, m);
  if (reencoded != encoded) std::abort();
}

}  // namespace zx::fuzz
