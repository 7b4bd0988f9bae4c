/*
 * Turns room service messages into frame bytes and back. Every message type has a write() and a
 * read() overload that handle its fields in the same order; nothing in the body names a field, so
 * the two must change together. appendFrame, encodeFrame and the decode functions pass a whole
 * variant, with the base opcode of its direction, to the shared variant helpers. Readers don't
 * check after each field: ByteReader keeps its first error and fails every later read.
 * splitRoomList cuts a long room list into messages by measuring each room with the same write()
 * that later encodes it.
 */
#include "protocol/room_codec.h"

#include <algorithm>

#include "protocol/variant_codec.h"

namespace zx::protocol::room {
namespace {

// The kind byte is the variant's index, so the order of alternatives in EventContent is part of
// the wire format: text "hi" gets kind 2, then the text. Neither branch matches monostate, so an
// empty content is the single byte 0. RaiseEvent and Event both call this, so it has to be
// declared above them.
void write(ByteWriter& w, const EventContent& c) {
  w.u8(static_cast<std::uint8_t>(c.index()));
  if (auto* i = std::get_if<std::int32_t>(&c)) w.i32(*i);
  if (auto* s = std::get_if<std::string>(&c)) w.text(*s);
}
void read(ByteReader& r, EventContent& c) {
  switch (r.u8()) {
    case 0:
      c = std::monostate{};
      break;
    case 1:
      c = r.i32();
      break;
    case 2:
      c = r.text();
      break;
    default:
      // An unknown kind gives no hint how many bytes follow, so decoding can't go on. If the
      // reader had already failed, fail() keeps that earlier error.
      r.fail(DecodeError::BadValue);
  }
}
void writeErrc(ByteWriter& w, Errc e) { w.u8(static_cast<std::uint8_t>(e)); }
// The limit equals the highest code, Unavailable = 17, so kMaxErrc has to move when a code is
// added to the enum.
Errc readErrc(ByteReader& r) { return detail::readEnum<Errc>(r, kMaxErrc); }

}  // namespace

// ---- client messages ----
void write(ByteWriter& w, const Connect& m) {
  w.text(m.appId);
  w.text(m.appVersion);
  w.text(m.userId);
  w.text(m.username);
  w.text(m.token);
}
void read(ByteReader& r, Connect& m) {
  m.appId = r.text();
  m.appVersion = r.text();
  m.userId = r.text();
  m.username = r.text();
  m.token = r.text();
}
// A message without fields has an empty body, and its opcode alone carries the meaning.
void write(ByteWriter&, const JoinLobby&) {}
void read(ByteReader&, JoinLobby&) {}
void write(ByteWriter& w, const JoinRandom& m) { w.map(m.expected); }
void read(ByteReader& r, JoinRandom& m) { m.expected = r.map(); }
void write(ByteWriter& w, const Create& m) {
  w.text(m.name);
  w.u8(m.maxMembers);
  w.map(m.properties);
  w.textList(m.lobbyProperties);
  w.boolean(m.isOpen);
  w.boolean(m.isVisible);
}
void read(ByteReader& r, Create& m) {
  m.name = r.text();
  m.maxMembers = r.u8();
  m.properties = r.map();
  m.lobbyProperties = r.textList();
  m.isOpen = r.boolean();
  m.isVisible = r.boolean();
}
void write(ByteWriter& w, const Join& m) { w.text(m.name); }
void read(ByteReader& r, Join& m) { m.name = r.text(); }
void write(ByteWriter&, const Leave&) {}
void read(ByteReader&, Leave&) {}
void write(ByteWriter& w, const SetProperties& m) { w.map(m.changes); }
void read(ByteReader& r, SetProperties& m) { m.changes = r.map(); }
void write(ByteWriter& w, const SetFlags& m) {
  // Three states in one byte: 0 false, 1 true, 2 absent. Closing a room without touching its
  // visibility writes 0 then 2. FlagsChanged uses plain booleans instead, because it reports both
  // resulting values.
  w.optBool(m.isOpen);
  w.optBool(m.isVisible);
}
void read(ByteReader& r, SetFlags& m) {
  m.isOpen = r.optBool();
  m.isVisible = r.optBool();
}
void write(ByteWriter& w, const RaiseEvent& m) {
  w.u8(m.code);
  write(w, m.content);
}
void read(ByteReader& r, RaiseEvent& m) {
  m.code = r.u8();
  read(r, m.content);
}
// Has no name or flags, unlike Create: the server picks the name, and a room made this way is open
// and visible.
void write(ByteWriter& w, const JoinOrCreate& m) {
  w.map(m.expected);
  w.u8(m.maxMembers);
  w.map(m.properties);
  w.textList(m.lobbyProperties);
}
void read(ByteReader& r, JoinOrCreate& m) {
  m.expected = r.map();
  m.maxMembers = r.u8();
  m.properties = r.map();
  m.lobbyProperties = r.textList();
}
void write(ByteWriter& w, const Rejoin& m) {
  w.text(m.room);
  w.i32(m.actor);
}
void read(ByteReader& r, Rejoin& m) {
  m.room = r.text();
  m.actor = r.i32();
}

// ---- server messages ----
void write(ByteWriter& w, const Connected& m) { w.text(m.userId); }
void read(ByteReader& r, Connected& m) { m.userId = r.text(); }
void write(ByteWriter&, const LobbyJoined&) {}
void read(ByteReader&, LobbyJoined&) {}
// Defined before RoomListUpdate, which calls it for each entry. encodedSize and splitRoomList also
// measure with it, so a field added here is counted there without further change.
void write(ByteWriter& w, const RoomInfo& m) {
  w.text(m.name);
  w.map(m.listed);
  w.u8(m.memberCount);
  w.u8(m.maxMembers);
  w.boolean(m.isOpen);
  w.boolean(m.isVisible);
  w.boolean(m.removed);
}
void read(ByteReader& r, RoomInfo& m) {
  m.name = r.text();
  m.listed = r.map();
  m.memberCount = r.u8();
  m.maxMembers = r.u8();
  m.isOpen = r.boolean();
  m.isVisible = r.boolean();
  m.removed = r.boolean();
}
void write(ByteWriter& w, const RoomListUpdate& m) {
  w.boolean(m.reset);
  // The count and the loop below stop at the same 65535. Without the clamp, 65537 rooms would be
  // cast to a count of 1 while far more entries followed.
  w.u16(static_cast<std::uint16_t>(std::min<std::size_t>(m.rooms.size(), 0xFFFF)));
  for (std::size_t i = 0; i < m.rooms.size() && i < 0xFFFF; ++i) write(w, m.rooms[i]);
}
void read(ByteReader& r, RoomListUpdate& m) {
  m.reset = r.boolean();
  const std::uint16_t n = r.u16();
  // The count comes from the peer, so the failure check ends the loop soon after the input runs
  // out instead of adding up to 65535 blank rooms. The entry is appended before it is read, so
  // after an error the last one may be incomplete.
  for (std::uint16_t i = 0; i < n && !r.failed(); ++i) read(r, m.rooms.emplace_back());
}
void write(ByteWriter& w, const JoinRandomFailed& m) {
  writeErrc(w, m.reason);
  w.text(m.message);
}
void read(ByteReader& r, JoinRandomFailed& m) {
  m.reason = readErrc(r);
  m.message = r.text();
}
void write(ByteWriter& w, const Created& m) { w.text(m.name); }
void read(ByteReader& r, Created& m) { m.name = r.text(); }
void write(ByteWriter& w, const CreateFailed& m) {
  writeErrc(w, m.reason);
  w.text(m.message);
}
void read(ByteReader& r, CreateFailed& m) {
  m.reason = readErrc(r);
  m.message = r.text();
}
void write(ByteWriter& w, const Member& m) {
  w.i32(m.actor);
  w.text(m.name);
}
void read(ByteReader& r, Member& m) {
  m.actor = r.i32();
  m.name = r.text();
}
void write(ByteWriter& w, const Joined& j) {
  const RoomState& m = j.room;
  w.text(m.name);
  w.map(m.properties);
  w.textList(m.lobbyProperties);
  w.u8(m.maxMembers);
  w.boolean(m.isOpen);
  w.boolean(m.isVisible);
  w.u16(static_cast<std::uint16_t>(std::min<std::size_t>(m.members.size(), 0xFFFF)));
  // Same limit as the count above, so the host and own actor numbers that follow are found where
  // the reader expects them.
  for (std::size_t i = 0; i < m.members.size() && i < 0xFFFF; ++i) write(w, m.members[i]);
  w.i32(m.hostActor);
  w.i32(m.ownActor);
}
void read(ByteReader& r, Joined& j) {
  RoomState& m = j.room;
  m.name = r.text();
  m.properties = r.map();
  m.lobbyProperties = r.textList();
  m.maxMembers = r.u8();
  m.isOpen = r.boolean();
  m.isVisible = r.boolean();
  const std::uint16_t n = r.u16();
  // Stops at the first failure, as in RoomListUpdate; the two actor reads after it then fail as
  // well and the first error is kept.
  for (std::uint16_t i = 0; i < n && !r.failed(); ++i) read(r, m.members.emplace_back());
  m.hostActor = r.i32();
  m.ownActor = r.i32();
}
void write(ByteWriter& w, const JoinFailed& m) {
  writeErrc(w, m.reason);
  w.text(m.message);
}
void read(ByteReader& r, JoinFailed& m) {
  m.reason = readErrc(r);
  m.message = r.text();
}
void write(ByteWriter& w, const MemberEntered& m) { write(w, m.member); }
void read(ByteReader& r, MemberEntered& m) { read(r, m.member); }
void write(ByteWriter& w, const MemberLeft& m) { w.i32(m.actor); }
void read(ByteReader& r, MemberLeft& m) { m.actor = r.i32(); }
void write(ByteWriter& w, const HostChanged& m) { w.i32(m.actor); }
void read(ByteReader& r, HostChanged& m) { m.actor = r.i32(); }
void write(ByteWriter& w, const PropertiesChanged& m) { w.map(m.changes); }
void read(ByteReader& r, PropertiesChanged& m) { m.changes = r.map(); }
void write(ByteWriter& w, const FlagsChanged& m) {
  w.boolean(m.isOpen);
  w.boolean(m.isVisible);
}
void read(ByteReader& r, FlagsChanged& m) {
  m.isOpen = r.boolean();
  m.isVisible = r.boolean();
}
void write(ByteWriter&, const Left&) {}
void read(ByteReader&, Left&) {}
void write(ByteWriter& w, const Event& m) {
  w.u8(m.code);
  write(w, m.content);
  // Follows content of varying length, so it is found only if the content reader consumed exactly
  // what its kind calls for.
  w.i32(m.senderActor);
}
void read(ByteReader& r, Event& m) {
  m.code = r.u8();
  read(r, m.content);
  m.senderActor = r.i32();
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
void write(ByteWriter& w, const SeatHeld& m) {
  w.text(m.room);
  w.i32(m.actor);
  w.i32(m.secondsLeft);
}
void read(ByteReader& r, SeatHeld& m) {
  m.room = r.text();
  m.actor = r.i32();
  m.secondsLeft = r.i32();
}
void write(ByteWriter& w, const Redirect& m) { w.text(m.url); }
void read(ByteReader& r, Redirect& m) { m.url = r.text(); }

const char* describe(Errc code) {
  // There is no default case, so a compiler that warns about unhandled enumerators can point out a
  // new code. The return after the switch serves values outside the enum.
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
    case Errc::NoMatch:
      return "no matching room";
    case Errc::NameTaken:
      return "room name taken";
    case Errc::RoomMissing:
      return "room does not exist";
    case Errc::RoomFull:
      return "room full";
    case Errc::RoomClosed:
      return "room closed";
    case Errc::NotInRoom:
      return "not in a room";
    case Errc::AlreadyInRoom:
      return "already in a room";
    case Errc::InvalidRequest:
      return "invalid request";
    case Errc::ProtocolError:
      return "protocol error";
    case Errc::RateLimited:
      return "rate limited";
    case Errc::ServerShutdown:
      return "server shutting down";
    case Errc::NotEnoughCoins:
      return "not enough coins";
    case Errc::Unavailable:
      return "unavailable";
  }
  return "unknown error";
}

bool appendFrame(std::vector<std::uint8_t>& out, const ClientMessage& message) {
  // The opcodes listed in the header run in the order of the variant's alternatives from this
  // base: Create is the fourth, 0x04. Reordering the alternatives would break that match.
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
// A message too large for a frame arrives here as encodeFrame's empty buffer and is passed on as
// such, so callers have to check for an empty frame.
SharedFrame encodeShared(const ServerMessage& message) { return share(encodeFrame(message)); }

// Encodes the room into a throwaway buffer and counts the bytes, so the result can't drift from
// the real encoding. Each call allocates.
std::size_t encodedSize(const RoomInfo& room) {
  std::vector<std::uint8_t> scratch;
  ByteWriter w(scratch);
  write(w, room);
  return scratch.size();
}

// Fills messages greedily in input order. With a ceiling of 100 and rooms of 40, 50 and 20 bytes,
// the first message grows 5, 45, 95; the third room would make 115, so it opens a second message
// at 5 + 20 = 25.
std::vector<RoomListUpdate> splitRoomList(bool reset, std::vector<RoomInfo> rooms,
                                          std::size_t maxRooms, std::size_t maxFrameBytes) {
  // The frame's 4-byte size field is left out because the limit applies to the value in that
  // field, which doesn't count itself.
  constexpr std::size_t kListHeader = 2 + 1 + 2;  // version + opcode, reset, count
  const std::size_t ceiling = std::min<std::size_t>(maxFrameBytes, kMaxFrameSize);
  // Zero is taken as one room per message. The upper bound is what the u16 count can hold; write()
  // would drop the rooms beyond it.
  maxRooms = std::clamp<std::size_t>(maxRooms, 1, 0xFFFF);
  std::vector<RoomListUpdate> out;
  std::size_t bytes = 0;
  std::vector<std::uint8_t> scratch;
  for (auto& room : rooms) {
    // Emptied but not freed, so later rooms reuse the memory, which calling encodedSize per room
    // would not do.
    scratch.clear();
    ByteWriter w(scratch);
    write(w, room);
    // Such a room wouldn't fit even alone. Skipping it before a message is opened avoids sending
    // an empty one.
    if (kListHeader + scratch.size() > ceiling) continue;
    // The emptiness test must come first, since back() on an empty vector is undefined.
    if (out.empty() || out.back().rooms.size() >= maxRooms || bytes + scratch.size() > ceiling) {
      // The argument is evaluated before the push, so out is still empty for the first message and
      // only that one carries reset.
      out.push_back(RoomListUpdate{reset && out.empty(), {}});
      bytes = kListHeader;
    }
    bytes += scratch.size();
    out.back().rooms.push_back(std::move(room));
  }
  // Also reached when every room was skipped as too large: the receiver must still be told to
  // forget its old list. Without reset, the result is simply empty.
  if (out.empty() && reset) out.push_back(RoomListUpdate{true, {}});
  return out;
}

Decoded<ClientMessage> decodeClient(const FrameView& frame) {
  return detail::decodeVariant<ClientMessage>(kFirstClientOpcode, frame);
}
Decoded<ServerMessage> decodeServer(const FrameView& frame) {
  return detail::decodeVariant<ServerMessage>(kFirstServerOpcode, frame);
}
std::optional<DecodeError> decodeClientFrames(std::span<const std::uint8_t> input,
                                              std::vector<ClientMessage>& out,
                                              std::uint32_t maxFrameSize) {
  // Messages decoded before an error stay in out, so a caller can still handle them when an error
  // is returned.
  return detail::decodeAll(kFirstClientOpcode, input, out, maxFrameSize);
}
std::optional<DecodeError> decodeServerFrames(std::span<const std::uint8_t> input,
                                              std::vector<ServerMessage>& out,
                                              std::uint32_t maxFrameSize) {
  return detail::decodeAll(kFirstServerOpcode, input, out, maxFrameSize);
}

}  // namespace zx::protocol::room
