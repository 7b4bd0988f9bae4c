#pragma once
// Encoder and strict decoder of room service frames (layout: protocol/wire.h).
//
// Opcodes, client -> server: 0x01 Connect, 0x02 JoinLobby, 0x03 JoinRandom, 0x04 Create,
//   0x05 Join, 0x06 Leave, 0x07 SetProperties, 0x08 SetFlags, 0x09 RaiseEvent,
//   0x0A JoinOrCreate.
// Opcodes, server -> client: 0x41 Connected, 0x42 LobbyJoined, 0x43 RoomListUpdate,
//   0x44 JoinRandomFailed, 0x45 Created, 0x46 CreateFailed, 0x47 Joined, 0x48 JoinFailed,
//   0x49 MemberEntered, 0x4A MemberLeft, 0x4B HostChanged, 0x4C PropertiesChanged,
//   0x4D FlagsChanged, 0x4E Left, 0x4F Event, 0x50 Error.
// Event content: u8 kind (0 none, 1 i32, 2 text) then the value.
// Fields longer than kMaxTextBytes or lists longer than 65535 items cannot be encoded: the
// core limits them well below that; encoders cut them rather than write a broken frame.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "protocol/room_messages.h"
#include "protocol/wire.h"

namespace zx::protocol::room {

inline constexpr std::uint8_t kFirstClientOpcode = 0x01;
inline constexpr std::uint8_t kFirstServerOpcode = 0x41;

// Appends one whole frame to `out` (for batching several frames into one write).
// A message whose frame would exceed kMaxFrameSize is not written: appendFrame returns false
// and leaves `out` as it was, encodeFrame returns an empty buffer.
bool appendFrame(std::vector<std::uint8_t>& out, const ClientMessage& message);
bool appendFrame(std::vector<std::uint8_t>& out, const ServerMessage& message);
std::vector<std::uint8_t> encodeFrame(const ClientMessage& message);
std::vector<std::uint8_t> encodeFrame(const ServerMessage& message);
// Encodes once for many recipients.
SharedFrame encodeShared(const ServerMessage& message);

// Bytes one room takes in a RoomListUpdate body.
std::size_t encodedSize(const RoomInfo& room);
// Bytes of a RoomListUpdate frame besides its rooms (size field included).
inline constexpr std::size_t kRoomListOverhead = 4 + 2 + 1 + 2;

// Cuts a room list into RoomListUpdate messages of at most `maxRooms` rooms whose frames stay
// within `maxFrameBytes` (the frame's size field; clamped to kMaxFrameSize). Only the first
// carries `reset`; with `reset` and no rooms there is one empty message. A room too large for
// a frame of its own is left out (the core caps listed properties far below that).
std::vector<RoomListUpdate> splitRoomList(bool reset, std::vector<RoomInfo> rooms,
                                          std::size_t maxRooms,
                                          std::size_t maxFrameBytes = kMaxFrameSize);

Decoded<ClientMessage> decodeClient(const FrameView& frame);
Decoded<ServerMessage> decodeServer(const FrameView& frame);

// Decodes every frame of one received buffer (e.g. one WebSocket message). Stops at the first
// error and returns it; the messages before it are in `out`.
std::optional<DecodeError> decodeClientFrames(std::span<const std::uint8_t> input,
                                              std::vector<ClientMessage>& out,
                                              std::uint32_t maxFrameSize = kMaxFrameSize);
std::optional<DecodeError> decodeServerFrames(std::span<const std::uint8_t> input,
                                              std::vector<ServerMessage>& out,
                                              std::uint32_t maxFrameSize = kMaxFrameSize);

}  // namespace zx::protocol::room
