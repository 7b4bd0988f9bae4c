#pragma once
// The server's side of RFC 6455 framing after the upgrade: client frames in, whole messages
// and control frames out; server frames (unmasked) as bytes to write.
//
// Beast reads one message per asynchronous operation, and each operation that finds its
// message already buffered completes through the handler queue; a socket holding forty small
// messages then takes forty passes of the queue, which past the peak is what the server
// spends its time on. Read here, everything one receive brought is handled in one go.
//
// Bounds: a message (all its fragments) over `maxMessageBytes` is reported as soon as its
// size is known, before its payload is read; control frames carry at most 125 bytes and are
// never fragmented; client frames must be masked; reserved bits and unknown opcodes are
// protocol errors. After an error or a close frame the reader reports nothing more.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace zx::server::net {

enum class WsOpcode : std::uint8_t {
  Continuation = 0,
  Text = 1,
  Binary = 2,
  Close = 8,
  Ping = 9,
  Pong = 10
};

struct WsEvent {
  enum class Kind { Binary, Text, Ping, Pong, Close, ProtocolError, TooBig } kind;
  std::span<const std::uint8_t> payload;  // valid during the callback only
  std::uint16_t closeCode = 0;            // Close: 1005 when the peer gave none
  const char* error = "";                 // ProtocolError: why
};

class WsFrameReader {
 public:
  using Sink = std::function<void(const WsEvent&)>;

  explicit WsFrameReader(std::size_t maxMessageBytes) : maxMessage_(maxMessageBytes) {}

  // Handles `bytes` (unmasked in place) and whatever was left over from before; calls `sink`
  // for each complete message or control frame, in order. The sink may stop() the reader.
  void feed(std::span<std::uint8_t> bytes, const Sink& sink);
  void stop() { done_ = true; }
  bool done() const { return done_; }
  // Bytes kept between feeds: an incomplete frame and a fragmented message.
  std::size_t heldBytes() const { return partial_.size() + message_.size(); }

 private:
  // One frame from the front of `in`: how many bytes it took, 0 when incomplete.
  std::size_t frame(std::span<std::uint8_t> in, const Sink& sink);
  void fail(const Sink& sink, const char* why);
  void report(const Sink& sink, WsEvent::Kind kind, std::span<const std::uint8_t> payload);

  const std::size_t maxMessage_;
  std::vector<std::uint8_t> partial_;  // the start of a frame not yet complete
  std::vector<std::uint8_t> message_;  // fragments of a message not yet finished
  bool fragmented_ = false;
  WsOpcode messageOpcode_ = WsOpcode::Binary;
  bool done_ = false;
};

// A whole unmasked server frame's header for `payloadBytes` (2 to 10 bytes).
std::size_t wsHeader(WsOpcode opcode, std::size_t payloadBytes, std::uint8_t (&out)[10]);
// A whole server control frame (close: code and reason, at most 123 bytes of it kept).
std::vector<std::uint8_t> wsControlFrame(WsOpcode opcode, std::span<const std::uint8_t> payload);
std::vector<std::uint8_t> wsCloseFrame(std::uint16_t code, const std::string& reason);

}  // namespace zx::server::net
