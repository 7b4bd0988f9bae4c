// Room frames from the network: decoding never crashes or reads out of bounds, and whatever
// decodes encodes back to bytes that decode to the same encoding.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "protocol/room_codec.h"

namespace {

template <class Message>
void roundTrip(const std::vector<Message>& messages,
               std::optional<zx::protocol::DecodeError> (*decodeAll)(std::span<const std::uint8_t>,
                                                                    std::vector<Message>&, std::uint32_t)) {
  std::vector<std::uint8_t> encoded;
  for (const auto& m : messages) zx::protocol::room::appendFrame(encoded, m);
  if (encoded.empty()) return;
  std::vector<Message> again;
  if (decodeAll(encoded, again, zx::protocol::kMaxFrameSize)) std::abort();
  std::vector<std::uint8_t> reencoded;
  for (const auto& m : again) zx::protocol::room::appendFrame(reencoded, m);
  if (reencoded != encoded) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::span<const std::uint8_t> input(data, size);
  std::vector<zx::protocol::room::ClientMessage> clients;
  zx::protocol::room::decodeClientFrames(input, clients);
  roundTrip(clients, &zx::protocol::room::decodeClientFrames);
  std::vector<zx::protocol::room::ServerMessage> servers;
  zx::protocol::room::decodeServerFrames(input, servers);
  roundTrip(servers, &zx::protocol::room::decodeServerFrames);
  return 0;
}
