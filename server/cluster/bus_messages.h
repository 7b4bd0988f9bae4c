#pragma once
// The bodies the nodes exchange, as JSON. Every decoder checks what it reads: a malformed
// body gives nullopt and is dropped by the caller with a log line.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "server/core/chat_peers.h"

namespace zx::server::cluster {

// Subjects.
inline constexpr const char* kBeatSubject = "zx.node.beat";
inline constexpr const char* kLeaveSubject = "zx.node.leave";
inline constexpr const char* kForgotSubject = "zx.node.forgot";
inline constexpr const char* kPresenceSubject = "zx.chat.presence";
inline constexpr const char* kFriendsSubject = "zx.chat.friends";
inline constexpr const char* kEpochSubject = "zx.account.epoch";
inline constexpr const char* kBalanceSubject = "zx.account.balance";
// Private messages go to the target's node alone.
std::string privateSubject(const std::string& node);

struct NodeNote {
  std::string node;
  std::string url;  // empty in leave and forgot notes
};
struct PresenceNote {
  std::string node;
  PeerPresence presence;
};
struct PrivateNote {
  std::string from, target, text;
};
struct FriendsNote {
  std::string user;
  std::vector<std::string> friends;
};
struct EpochNote {
  std::string player;
  std::int64_t epoch = 0;
  std::int64_t changedAt = 0;
};
struct BalanceNote {
  std::string player;
  std::int64_t balance = 0;
};

std::string encode(const NodeNote& n);
std::string encode(const PresenceNote& n);
std::string encode(const PrivateNote& n);
std::string encode(const FriendsNote& n);
std::string encode(const EpochNote& n);
std::string encode(const BalanceNote& n);

std::optional<NodeNote> decodeNode(const std::string& body);
std::optional<PresenceNote> decodePresence(const std::string& body);
std::optional<PrivateNote> decodePrivate(const std::string& body);
std::optional<FriendsNote> decodeFriends(const std::string& body);
std::optional<EpochNote> decodeEpoch(const std::string& body);
std::optional<BalanceNote> decodeBalance(const std::string& body);

// A node id fit to stand in a subject: 1 to 64 of [0-9a-z-].
bool isNodeId(const std::string& id);

}  // namespace zx::server::cluster
