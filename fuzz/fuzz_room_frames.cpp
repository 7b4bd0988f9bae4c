// Room frames from the network: decoding never crashes or reads out of bounds, and whatever
// decodes encodes back to bytes that decode to the same encoding.
#include <cstdint>
#include <span>
#include <vector>

#include "fuzz/frame_round_trip.h"
#include "protocol/room_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace rm = zx::protocol::room;
  std::span<const std::uint8_t> input(data, size);
  std::vector<rm::ClientMessage> clients;
  rm::decodeClientFrames(input, clients);
  zx::fuzz::roundTrip(clients, &rm::decodeClientFrames);
  std::vector<rm::ServerMessage> servers;
  rm::decodeServerFrames(input, servers);
  zx::fuzz::roundTrip(servers, &rm::decodeServerFrames);
  return 0;
}
