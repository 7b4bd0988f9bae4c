/*
 * Cuts the received byte stream into WebSocket frames and hands whole messages and control frames
 * to a sink; it also builds the headers and control frames the server sends. feed() calls frame()
 * until the input runs out, keeping an unfinished frame in partial_, while frame() collects the
 * fragments of an unfinished message in message_. Once done_ is set, by an error, an oversized
 * message, a close frame or stop(), parsing ends for good.
 */
#include "server/net/ws_frame_reader.h"

#include <algorithm>

namespace zx::server::net {

namespace {

constexpr std::size_t kMaxControlPayload = 125;
constexpr std::size_t kKeptCapacity = 4096;  // larger buffers are given back once empty

bool isKnown(std::uint8_t op) { return op <= 2 || (op >= 8 && op <= 10); }

// clear() alone keeps the capacity; swapping with an empty vector frees it.
void release(std::vector<std::uint8_t>& v) {
  v.clear();
  if (v.capacity() > kKeptCapacity) std::vector<std::uint8_t>().swap(v);
}

}  // namespace

void WsFrameReader::feed(std::span<std::uint8_t> bytes, const Sink& sink) {
  if (done_) return;
  // With nothing left over, frames are parsed straight from the receive buffer and only an
  // unfinished tail is copied: frames of 10 and 10 bytes in a receive of 25 leave 5 in partial_.
  if (partial_.empty()) {
    std::size_t pos = 0;
    while (!done_ && pos < bytes.size()) {
      const std::size_t used = frame(bytes.subspan(pos), sink);
      if (used == 0) break;
      pos += used;
    }
    if (!done_ && pos < bytes.size()) partial_.assign(bytes.begin() + pos, bytes.end());
    return;
  }
  partial_.insert(partial_.end(), bytes.begin(), bytes.end());
  std::size_t pos = 0;
  while (!done_ && pos < partial_.size()) {
    const std::size_t used = frame(std::span(partial_).subspan(pos), sink);
    // 0 means either incomplete or failed; done_ tells the two apart below.
    if (used == 0) break;
    pos += used;
  }
  if (done_ || pos == partial_.size())
    release(partial_);
  else
    partial_.erase(partial_.begin(), partial_.begin() + static_cast<std::ptrdiff_t>(pos));
}

void WsFrameReader::fail(const Sink& sink, const char* why) {
  // Set before the sink runs, so done() is already true inside the callback.
  done_ = true;
  WsEvent e{WsEvent::Kind::ProtocolError, {}, 0, why};
  sink(e);
}

void WsFrameReader::report(const Sink& sink, WsEvent::Kind kind,
                           std::span<const std::uint8_t> payload) {
  WsEvent e{kind, payload, 0, ""};
  sink(e);
}

// An incomplete frame is parsed again from its first byte on the next feed, so nothing in `in` or
// the message state may change before the whole frame is there.
std::size_t WsFrameReader::frame(std::span<std::uint8_t> in, const Sink& sink) {
  if (in.size() < 2) return 0;
  const bool fin = in[0] & 0x80;
  const std::uint8_t op = in[0] & 0x0f;
  if (in[0] & 0x70) return fail(sink, "reserved bits set"), 0;
  if (!isKnown(op)) return fail(sink, "unknown opcode"), 0;
  if (!(in[1] & 0x80)) return fail(sink, "client frames must be masked"), 0;
  std::uint64_t length = in[1] & 0x7f;
  std::size_t header = 2;
  if (length == 126) {
    if (in.size() < 4) return 0;
    // Lengths are big-endian: bytes 1 and 44 give 256 + 44 = 300.
    length = std::uint64_t(in[2]) << 8 | in[3];
    header = 4;
  } else if (length == 127) {
    if (in.size() < 10) return 0;
    length = 0;
    for (int i = 2; i < 10; ++i) length = length << 8 | in[i];
    if (length >> 63) return fail(sink, "frame length over 63 bits"), 0;
    header = 10;
  }
  // Control frames may arrive between the fragments of a message, so they leave message_ and
  // fragmented_ alone.
  const bool control = op >= 8;
  if (control) {
    if (!fin) return fail(sink, "fragmented control frame"), 0;
    if (length > kMaxControlPayload) return fail(sink, "control frame over 125 bytes"), 0;
  } else {
    const auto kind = static_cast<WsOpcode>(op);
    if (kind == WsOpcode::Continuation && !fragmented_)
      return fail(sink, "continuation without a message"), 0;
    if (kind != WsOpcode::Continuation && fragmented_)
      return fail(sink, "new message inside a fragmented one"), 0;
    const std::size_t before = fragmented_ ? message_.size() : 0;
    // Compares with the room left, which cannot wrap: with a limit of 65536 and 60000 bytes held,
    // 5536 more are allowed. Done before the payload is waited for, so partial_ never gathers an
    // oversized message.
    if (length > maxMessage_ - std::min(before, maxMessage_)) {
      done_ = true;
      report(sink, WsEvent::Kind::TooBig, {});
      return 0;
    }
  }
  header += 4;  // the masking key
  if (in.size() < header || in.size() - header < length) return 0;
  const std::uint8_t* key = in.data() + header - 4;
  const std::span<std::uint8_t> payload = in.subspan(header, static_cast<std::size_t>(length));
  // The four key bytes repeat over the payload. A second pass would mask it again, so this runs
  // once per frame, after the completeness check.
  for (std::size_t i = 0; i < payload.size(); ++i) payload[i] ^= key[i & 3];
  const std::size_t used = header + payload.size();

  switch (static_cast<WsOpcode>(op)) {
    case WsOpcode::Ping:
      report(sink, WsEvent::Kind::Ping, payload);
      return used;
    case WsOpcode::Pong:
      report(sink, WsEvent::Kind::Pong, payload);
      return used;
    case WsOpcode::Close: {
      if (payload.size() == 1) return fail(sink, "close frame with a one-byte code"), 0;
      done_ = true;
      WsEvent e{WsEvent::Kind::Close, payload, 1005, ""};
      // The code is big-endian, 3 and 232 giving 1000; the payload passed on still includes these
      // two bytes.
      if (payload.size() >= 2)
        e.closeCode = static_cast<std::uint16_t>(payload[0] << 8 | payload[1]);
      sink(e);
      return used;
    }
    default:
      break;
  }
  // An unfragmented message goes to the sink in place, without a copy. A continuation cannot get
  // here, so op is 1 or 2.
  if (fin && !fragmented_) {
    report(sink, op == 1 ? WsEvent::Kind::Text : WsEvent::Kind::Binary, payload);
    return used;
  }
  if (!fragmented_) {
    fragmented_ = true;
    // Later fragments carry opcode 0, so the message's type is remembered from the first.
    messageOpcode_ = static_cast<WsOpcode>(op);
  }
  message_.insert(message_.end(), payload.begin(), payload.end());
  if (fin) {
    fragmented_ = false;
    report(sink, messageOpcode_ == WsOpcode::Text ? WsEvent::Kind::Text : WsEvent::Kind::Binary,
           message_);
    // Only after the report, whose payload points into message_.
    release(message_);
  }
  return used;
}

// Picks the shortest length form and returns the bytes used: a Binary payload of 300 gives 0x82,
// 126, 1, 44. The 0x80 marks a final frame, so each message goes out unfragmented.
std::size_t wsHeader(WsOpcode opcode, std::size_t payloadBytes, std::uint8_t (&out)[10]) {
  out[0] = static_cast<std::uint8_t>(0x80 | static_cast<std::uint8_t>(opcode));
  if (payloadBytes < 126) {
    out[1] = static_cast<std::uint8_t>(payloadBytes);
    return 2;
  }
  if (payloadBytes <= 0xffff) {
    out[1] = 126;
    out[2] = static_cast<std::uint8_t>(payloadBytes >> 8);
    out[3] = static_cast<std::uint8_t>(payloadBytes);
    return 4;
  }
  out[1] = 127;
  for (int i = 0; i < 8; ++i)
    out[2 + i] =
        static_cast<std::uint8_t>(static_cast<std::uint64_t>(payloadBytes) >> (56 - 8 * i));
  return 10;
}

std::vector<std::uint8_t> wsControlFrame(WsOpcode opcode, std::span<const std::uint8_t> payload) {
  // A longer payload is cut, not refused, which also keeps the header at two bytes.
  payload = payload.first(std::min(payload.size(), kMaxControlPayload));
  std::uint8_t header[10];
  const std::size_t n = wsHeader(opcode, payload.size(), header);
  std::vector<std::uint8_t> frame(n + payload.size());
  std::copy_n(header, n, frame.data());
  if (!payload.empty()) std::copy(payload.begin(), payload.end(), frame.data() + n);
  return frame;
}

std::vector<std::uint8_t> wsCloseFrame(std::uint16_t code, const std::string& reason) {
  std::uint8_t payload[kMaxControlPayload];
  payload[0] = static_cast<std::uint8_t>(code >> 8);
  payload[1] = static_cast<std::uint8_t>(code);
  // Two of the 125 bytes go to the code, leaving 123 for the reason.
  const std::size_t kept = std::min<std::size_t>(reason.size(), kMaxControlPayload - 2);
  std::copy_n(reason.begin(), kept, payload + 2);
  return wsControlFrame(WsOpcode::Close, std::span<const std::uint8_t>(payload, 2 + kept));
}

}  // namespace zx::server::net
