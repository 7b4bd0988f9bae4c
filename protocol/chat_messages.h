#pragma once
// Messages of the realtime chat service: presence (own status, watched friends' status),
// channels and private messages. Frames and field encodings: protocol/wire.h; codec:
// protocol/chat_codec.h.

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace zx::protocol::chat {

// The chat service's status codes. Watchers see Invisible as Offline.
enum class Status : std::uint8_t {
  Offline = 0,
  Invisible = 1,
  Online = 2,
  Away = 3,
  DoNotDisturb = 4,
  LookingForGroup = 5,
  Playing = 6,
};
inline constexpr std::uint8_t kMaxStatus = 6;

enum class Errc : std::uint8_t {
  None = 0,
  NotAuthenticated = 1,
  BadToken = 2,
  AlreadyConnected = 3,
  ConnectedElsewhere = 4,
  InvalidRequest = 5,  // a field over its limit, too many channels or friends
  ProtocolError = 6,
  RateLimited = 7,
  ServerShutdown = 8,
  UnknownChannel = 9,
};
inline constexpr std::uint8_t kMaxErrc = 9;
const char* describe(Errc code);

// ---- client -> server ----------------------------------------------------------------------

// Same custom authentication as the room service (user id, "username", "Token").
struct Connect {
  std::string appId;
  std::string appVersion;
  std::string userId;
  std::string username;
  std::string token;
};
struct Subscribe {
  std::vector<std::string> channels;
};
struct SetStatus {
  Status status = Status::Online;
  bool hasMessage = false;
  std::string message;
};
// Delivered to the recipient when online and echoed to the sender.
struct SendPrivate {
  std::string target;  // user id
  std::string text;
};
// The server answers each newly watched friend with its current status.
struct AddFriends {
  std::vector<std::string> userIds;
};
struct RemoveFriends {
  std::vector<std::string> userIds;
};

using ClientMessage =
    std::variant<Connect, Subscribe, SetStatus, SendPrivate, AddFriends, RemoveFriends>;

// ---- server -> client ----------------------------------------------------------------------

struct Connected {
  std::string userId;
};
struct Subscribed {
  std::vector<std::string> channels;
};
// `channel` names the private conversation: the two user ids, the smaller first, joined by ':'.
struct PrivateMessage {
  std::string sender;
  std::string text;
  std::string channel;
};
struct StatusUpdate {
  std::string userId;
  Status status = Status::Offline;
  bool hasMessage = false;
  std::string message;
};
struct Error {
  Errc code = Errc::InvalidRequest;
  std::string message;
  bool closing = false;
};

using ServerMessage = std::variant<Connected, Subscribed, PrivateMessage, StatusUpdate, Error>;

}  // namespace zx::protocol::chat
