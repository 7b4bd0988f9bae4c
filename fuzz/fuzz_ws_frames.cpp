// WebSocket framing from the network, after the upgrade: read in pieces of every size, the
// reader never crashes or reads out of bounds, reports nothing after an error or a close, and
// never reports a message over its limit (or a control frame over 125 bytes).
//
// Input: a byte for the piece size, a byte for the message limit (in 16-byte steps), then the
// bytes on the wire.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "server/net/ws_frame_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using zx::server::net::WsEvent;
  if (size < 2) return 0;
  const std::size_t piece = std::size_t{data[0]} + 1;
  const std::size_t limit = std::size_t{data[1]} * 16;
  std::vector<std::uint8_t> wire(data + 2, data + size);
  zx::server::net::WsFrameReader reader(limit);
  bool ended = false;
  auto sink = [&](const WsEvent& e) {
    if (ended) std::abort();  // nothing after an error, a refusal or a close
    const bool message = e.kind == WsEvent::Kind::Binary || e.kind == WsEvent::Kind::Text;
    if (e.payload.size() > (message ? limit : 125)) std::abort();
    if (e.kind == WsEvent::Kind::ProtocolError || e.kind == WsEvent::Kind::TooBig ||
        e.kind == WsEvent::Kind::Close)
      ended = true;
  };
  for (std::size_t pos = 0; pos < wire.size(); pos += piece) {
    std::vector<std::uint8_t> chunk(wire.begin() + pos,
                                    wire.begin() + std::min(wire.size(), pos + piece));
    reader.feed(chunk, sink);
  }
  return 0;
}
