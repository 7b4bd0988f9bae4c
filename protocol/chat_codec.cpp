/*
 * Converts chat messages to binary frames and back. Each message type has a write and a read
 * overload for its fields alone, while the variant helpers in protocol/variant_codec.h handle the
 * frame around them and the choice of type. The public functions at the end only pair a message
 * direction with its first opcode and call those helpers. Nothing here keeps state between calls.
 */
#include "protocol/chat_codec.h"

#include "protocol/variant_codec.h"

namespace zx::protocol::chat {
namespace {

void writeErrc(ByteWriter& w, Errc e) { w.u8(static_cast<std::uint8_t>(e)); }
// The byte comes from the peer, so kMaxErrc goes along as the limit for accepted values.
Errc readErrc(ByteReader& r) { return detail::readEnum<Errc>(r, kMaxErrc); }

}  // namespace

// Fields carry no names or tags, so their order is the format. Changing it here without the same
// change in read() would swap texts silently, since all five have the same encoding.
void write(ByteWriter& w, const Connect& m) {
  w.text(m.appId);
  w.text(m.appVersion);
  w.text(m.userId);
  w.text(m.username);
  w.text(m.token);
}
// No read is checked on its own. After a first failure the remaining texts come back empty, and
// the reader still holds the error for the caller.
void read(ByteReader& r, Connect& m) {
  m.appId = r.text();
  m.appVersion = r.text();
  m.userId = r.text();
  m.username = r.text();
  m.token = r.text();
}
void write(ByteWriter& w, const Subscribe& m) { w.textList(m.channels); }
void read(ByteReader& r, Subscribe& m) { m.channels = r.textList(); }
// The message is written even when hasMessage is false, which keeps the layout fixed. With an
// empty message the body is 4 bytes: status, flag and a two-byte length of 0.
void write(ByteWriter& w, const SetStatus& m) {
  w.u8(static_cast<std::uint8_t>(m.status));
  w.boolean(m.hasMessage);
  w.text(m.message);
}
void read(ByteReader& r, SetStatus& m) {
  m.status = detail::readEnum<Status>(r, kMaxStatus);
  m.hasMessage = r.boolean();
  m.message = r.text();
}
void write(ByteWriter& w, const SendPrivate& m) {
  w.text(m.target);
  w.text(m.text);
}
void read(ByteReader& r, SendPrivate& m) {
  m.target = r.text();
  m.text = r.text();
}
void write(ByteWriter& w, const AddFriends& m) { w.textList(m.userIds); }
void read(ByteReader& r, AddFriends& m) { m.userIds = r.textList(); }
void write(ByteWriter& w, const RemoveFriends& m) { w.textList(m.userIds); }
void read(ByteReader& r, RemoveFriends& m) { m.userIds = r.textList(); }

void write(ByteWriter& w, const Connected& m) { w.text(m.userId); }
void read(ByteReader& r, Connected& m) { m.userId = r.text(); }
void write(ByteWriter& w, const Subscribed& m) { w.textList(m.channels); }
void read(ByteReader& r, Subscribed& m) { m.channels = r.textList(); }
void write(ByteWriter& w, const PrivateMessage& m) {
  w.text(m.sender);
  w.text(m.text);
  w.text(m.channel);
}
void read(ByteReader& r, PrivateMessage& m) {
  m.sender = r.text();
  m.text = r.text();
  m.channel = r.text();
}
// After the user id come the same fields in the same order as in SetStatus.
void write(ByteWriter& w, const StatusUpdate& m) {
  w.text(m.userId);
  w.u8(static_cast<std::uint8_t>(m.status));
  w.boolean(m.hasMessage);
  w.text(m.message);
}
void read(ByteReader& r, StatusUpdate& m) {
  m.userId = r.text();
  m.status = detail::readEnum<Status>(r, kMaxStatus);
  m.hasMessage = r.boolean();
  m.message = r.text();
}
void write(ByteWriter& w, const Error& m) {
  writeErrc(w, m.code);
  w.text(m.message);
  w.boolean(m.closing);
}
void read(ByteReader& r, Error& m) {
  m.code = readErrc(r);
  m.message = r.text();
  m.closing = r.boolean();
}

// The switch has no default, so a compiler that warns about unhandled enum values can point at a
// new code. A value outside the list falls through to the last return. The results are string
// literals and need no freeing.
const char* describe(Errc code) {
  switch (code) {
    case Errc::None:
      return "ok";
    case Errc::NotAuthenticated:
      return "not authenticated";
    case Errc::BadToken:
      return "invalid realtime token";
    case Errc::AlreadyConnected:
      return "already connected";
    case Errc::ConnectedElsewhere:
      return "connected elsewhere";
    case Errc::InvalidRequest:
      return "invalid request";
    case Errc::ProtocolError:
      return "protocol error";
    case Errc::RateLimited:
      return "rate limited";
    case Errc::ServerShutdown:
      return "server shutting down";
    case Errc::UnknownChannel:
      return "unknown channel";
  }
  return "unknown error";
}

// Only the first opcode is passed, so the others follow from the position in the variant:
// SendPrivate, fourth of the client messages, gets 0x81 + 3 = 0x84. New types belong at the end,
// or existing opcodes shift.
bool appendFrame(std::vector<std::uint8_t>& out, const ClientMessage& message) {
  return detail::appendVariant(out, kFirstClientOpcode, message);
}
bool appendFrame(std::vector<std::uint8_t>& out, const ServerMessage& message) {
  return detail::appendVariant(out, kFirstServerOpcode, message);
}
std::vector<std::uint8_t> encodeFrame(const ClientMessage& message) {
  return detail::encodeVariant(kFirstClientOpcode, message);
}
std::vector<std::uint8_t> encodeFrame(const ServerMessage& message) {
  return detail::encodeVariant(kFirstServerOpcode, message);
}
// Encodes once, so that one buffer can serve several receivers. A message too large for a frame
// arrives at share() as an empty buffer.
SharedFrame encodeShared(const ServerMessage& message) { return share(encodeFrame(message)); }

// The direction is fixed by the opcode base: client frames count from 0x81 and server frames from
// 0xC1, so each end must call the decoder for what its peer sends.
Decoded<ClientMessage> decodeClient(const FrameView& frame) {
  return detail::decodeVariant<ClientMessage>(kFirstClientOpcode, frame);
}
Decoded<ServerMessage> decodeServer(const FrameView& frame) {
  return detail::decodeVariant<ServerMessage>(kFirstServerOpcode, frame);
}
std::optional<DecodeError> decodeClientFrames(std::span<const std::uint8_t> input,
                                              std::vector<ClientMessage>& out,
                                              std::uint32_t maxFrameSize) {
  return detail::decodeAll(kFirstClientOpcode, input, out, maxFrameSize);
}
std::optional<DecodeError> decodeServerFrames(std::span<const std::uint8_t> input,
                                              std::vector<ServerMessage>& out,
                                              std::uint32_t maxFrameSize) {
  return detail::decodeAll(kFirstServerOpcode, input, out, maxFrameSize);
}

}  // namespace zx::protocol::chat
