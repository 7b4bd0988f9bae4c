// Chat frames from the network: decoding never crashes or reads out of bounds, and whatever
// decodes encodes back to bytes that decode to the same encoding.
#include <cstdint>
#include <span>
#include <vector>

#include "fuzz/frame_round_trip.h"
#include "protocol/chat_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace ch = zx::protocol::chat;
  std::span<const std::uint8_t> input(data, size);
  std::vector<ch::ClientMessage> clients;
  ch::decodeClientFrames(input, clients);
  zx::fuzz::roundTrip(clients, &ch::decodeClientFrames);
  std::vector<ch::ServerMessage> servers;
  ch::decodeServerFrames(input, servers);
  zx::fuzz::roundTrip(servers, &ch::decodeServerFrames);
  return 0;
}
