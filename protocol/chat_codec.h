#pragma once
// Encoder and strict decoder of chat service frames (layout: protocol/wire.h).
//
// Opcodes, client -> server: 0x81 Connect, 0x82 Subscribe, 0x83 SetStatus, 0x84 SendPrivate,
//   0x85 AddFriends, 0x86 RemoveFriends.
// Opcodes, server -> client: 0xC1 Connected, 0xC2 Subscribed, 0xC3 PrivateMessage,
//   0xC4 StatusUpdate, 0xC5 Error.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "protocol/chat_messages.h"
#include "protocol/wire.h"

namespace zx::protocol::chat {

inline constexpr std::uint8_t kFirstClientOpcode = 0x81;
inline constexpr std::uint8_t kFirstServerOpcode = 0xC1;

// A message whose frame would exceed kMaxFrameSize is not written: appendFrame returns false
// and leaves `out` as it was, encodeFrame returns an empty buffer.
bool appendFrame(std::vector<std::uint8_t>& out, const ClientMessage& message);
bool appendFrame(std::vector<std::uint8_t>& out, const ServerMessage& message);
std::vector<std::uint8_t> encodeFrame(const ClientMessage& message);
std::vector<std::uint8_t> encodeFrame(const ServerMessage& message);
SharedFrame encodeShared(const ServerMessage& message);

Decoded<ClientMessage> decodeClient(const FrameView& frame);
Decoded<ServerMessage> decodeServer(const FrameView& frame);

std::optional<DecodeError> decodeClientFrames(std::span<const std::uint8_t> input,
                                              std::vector<ClientMessage>& out,
                                              std::uint32_t maxFrameSize = kMaxFrameSize);
std::optional<DecodeError> decodeServerFrames(std::span<const std::uint8_t> input,
                                              std::vector<ServerMessage>& out,
                                              std::uint32_t maxFrameSize = kMaxFrameSize);

}  // namespace zx::protocol::chat
