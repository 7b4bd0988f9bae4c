#pragma once
// The client's side of WebSocket framing (RFC 6455) for the load generator's raw sockets, once
// Beast has done the upgrade: masked binary messages out, the server's unmasked frames in.
// Beast's stream costs more per message than the rest of a generator's user-space work (an
// operation object, a speculative read that finds nothing, its own buffers), and the
// generator must stay cheaper than the server it measures.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace zx::load {

enum class WsOp : std::uint8_t {
  Continuation = 0,
  Text = 1,
  Binary = 2,
  Close = 8,
  Ping = 9,
  Pong = 10
};

// Appends one final frame of `op` holding `payload`, masked with `mask`.
void appendClientFrame(std::vector<std::uint8_t>& out, WsOp op,
                       std::span<const std::uint8_t> payload, std::uint32_t mask);

struct WsFrame {
  WsOp op = WsOp::Binary;
  bool final = true;
  std::span<const std::uint8_t> payload;
};

// Splits what the server sent into frames; an incomplete frame at the end is kept for the next
// bytes. Server frames carry no mask, and none is larger than `maxPayload`.
class WsFrameSplitter {
 public:
  explicit WsFrameSplitter(std::size_t maxPayload) : maxPayload_(maxPayload) {}
  // Calls sink(const WsFrame&) for every whole frame of the bytes so far; false (and an error)
  // on a frame no server of ours sends. The payloads are valid during the call only.
  template <class Sink>
  bool feed(std::span<const std::uint8_t> bytes, Sink&& sink) {
    if (kept_.empty()) {
      const std::size_t used = split(bytes, sink);
      if (used == kBroken) return false;
      kept_.assign(bytes.begin() + static_cast<std::ptrdiff_t>(used), bytes.end());
      return true;
    }
    kept_.insert(kept_.end(), bytes.begin(), bytes.end());
    const std::size_t used = split(kept_, sink);
    if (used == kBroken) return false;
    kept_.erase(kept_.begin(), kept_.begin() + static_cast<std::ptrdiff_t>(used));
    return true;
  }
  const std::string& error() const { return error_; }

 private:
  static constexpr std::size_t kBroken = static_cast<std::size_t>(-1);
  // The bytes of whole frames at the start of `bytes`, or kBroken.
  template <class Sink>
  std::size_t split(std::span<const std::uint8_t> bytes, Sink& sink) {
    std::size_t at = 0;
    for (;;) {
      WsFrame frame;
      const std::size_t n = next(bytes.subspan(at), frame);
      if (n == kBroken) return kBroken;
      if (n == 0) return at;
      sink(frame);
      at += n;
    }
  }
  // The size of the whole frame at the start of `bytes` (0: not all there yet), or kBroken.
  std::size_t next(std::span<const std::uint8_t> bytes, WsFrame& frame);

  std::size_t maxPayload_;
  std::vector<std::uint8_t> kept_;
  std::string error_;
};

}  // namespace zx::load
