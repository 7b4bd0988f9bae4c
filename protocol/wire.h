#pragma once
// Binary frames of the room and chat services, shared by the server and the clients.
//
// Frame layout (every integer little-endian):
//   u32 size     number of bytes after this field (version + opcode + body); at most kMaxFrameSize
//   u8  version  kWireVersion; anything else is BadVersion
//   u8  opcode   room client 0x01.., room server 0x41.., chat client 0x81.., chat server 0xC1..
//   body         the message's fields in declaration order, nothing after them
// Field encodings:
//   bool         one byte, 0 or 1 (anything else is BadValue)
//   u8 / i32 / i64  1 / 4 / 8 bytes
//   text         u16 byte length + bytes (at most kMaxTextBytes)
//   list<T>      u16 count + items
//   map          u16 count + (text key, text value) pairs, keys strictly ascending (so no
//   duplicates) optional<bool>  one byte: 0 false, 1 true, 2 absent
// One WebSocket binary message carries one or more whole frames back to back, so a sender can
// batch many frames into one write. Decoding never throws and never reads past its input.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace zx::protocol {

inline constexpr std::uint8_t kWireVersion = 1;
inline constexpr std::size_t kFrameHeaderSize = 6;  // size + version + opcode
inline constexpr std::uint32_t kMaxFrameSize =
    1u << 20;  // hard ceiling; the net layer may set a lower one
inline constexpr std::size_t kMaxTextBytes = 0xFFFF;
inline constexpr std::size_t kTypicalFrameBytes = 64;  // what an encoder reserves up front

enum class DecodeError : std::uint8_t {
  Truncated,      // input ends inside a frame or field
  Oversize,       // a frame's size exceeds the allowed maximum
  BadVersion,     // unknown wire version
  UnknownOpcode,  // opcode not in the decoder's space
  BadValue,       // a field holds an impossible value (bool 2, unsorted map, unknown enum...)
  TrailingBytes,  // bytes left in a frame after its last field
};
const char* describe(DecodeError error);

// Either a decoded value or the reason it could not be decoded.
template <class T>
class Decoded {
 public:
  Decoded(T value) : v_(std::move(value)) {}
  Decoded(DecodeError error) : v_(error) {}
  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }
  const T& value() const& { return std::get<0>(v_); }
  T& value() & { return std::get<0>(v_); }
  T&& value() && { return std::get<0>(std::move(v_)); }
  DecodeError error() const { return std::get<1>(v_); }

 private:
  std::variant<T, DecodeError> v_;
};

// An encoded frame (header included) that many recipients share without copying.
using SharedFrame = std::shared_ptr<const std::vector<std::uint8_t>>;
SharedFrame share(std::vector<std::uint8_t> frame);

// One frame cut out of a received buffer; `body` points into that buffer.
struct FrameView {
  std::uint8_t opcode = 0;
  std::span<const std::uint8_t> body;
};

// Takes the next whole frame off the front of `input` and advances `input` past it.
// On error `input` is left as it was; the caller should drop the connection's message.
Decoded<FrameView> nextFrame(std::span<const std::uint8_t>& input,
                             std::uint32_t maxFrameSize = kMaxFrameSize);

}  // namespace zx::protocol
