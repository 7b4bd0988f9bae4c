/*
 * Writes the notes that cluster nodes exchange as JSON objects and reads them back. Each encode
 * has a decode counterpart using the same keys, so a key must be changed on both sides together.
 * Decoding goes through parse() and the typed readers text, number and texts; a missing field or a
 * wrong type gives nullopt instead of an exception or a half-filled note. Keys a decoder does not
 * ask for are ignored.
 */
#include "server/cluster/bus_messages.h"

#include <nlohmann/json.hpp>

namespace zx::server::cluster {

namespace {

using json = nlohmann::json;
namespace ch = protocol::chat;

// 1 << 20 is 1048576 bytes, tested before parsing so that a larger body costs no parse.
constexpr std::size_t kMaxBody = 1 << 20;
constexpr std::size_t kMaxFriends = 10000;

std::optional<json> parse(const std::string& body) {
  if (body.size() > kMaxBody) return std::nullopt;
  // The false turns exceptions off: broken JSON comes back as a discarded value, which is no
  // object and so fails the next test.
  json j = json::parse(body, nullptr, false);
  if (!j.is_object()) return std::nullopt;
  return j;
}

// On failure `out` keeps its value, and the caller learns of it only from the result.
bool text(const json& j, const char* key, std::string& out) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_string()) return false;
  out = it->get<std::string>();
  return true;
}

bool number(const json& j, const char* key, std::int64_t& out) {
  auto it = j.find(key);
  // A number written with a fraction, such as 1.0, is not an integer to the library and is
  // refused.
  if (it == j.end() || !it->is_number_integer()) return false;
  out = it->get<std::int64_t>();
  return true;
}

// Appends, so `out` must come in empty. A wrong element found midway leaves the earlier ones in
// it; the decoders then drop the whole note.
bool texts(const json& j, const char* key, std::vector<std::string>& out) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_array() || it->size() > kMaxFriends) return false;
  for (const auto& v : *it) {
    if (!v.is_string()) return false;
    out.push_back(v.get<std::string>());
  }
  return true;
}

// Replaces what is not UTF-8 rather than throw: a body always goes out.
std::string dumped(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

}  // namespace

std::string privateSubject(const std::string& node) { return "zx.chat.private." + node; }

// Letters must be lower case and dots are excluded, so an id adds exactly one dot-separated part
// to privateSubject.
bool isNodeId(const std::string& id) {
  if (id.empty() || id.size() > 64) return false;
  for (char c : id)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || c == '-')) return false;
  return true;
}

// A braced list of pairs that each start with a string becomes a JSON object, not an array.
std::string encode(const NodeNote& n) { return dumped(json{{"node", n.node}, {"url", n.url}}); }

std::string encode(const PresenceNote& n) {
  const PeerPresence& p = n.presence;
  return dumped(json{{"node", n.node},
                     {"user", p.userId},
                     {"online", p.online},
                     {"status", static_cast<int>(p.status)},
                     {"has_message", p.hasMessage},
                     {"message", p.message},
                     {"friends", p.friends}});
}

std::string encode(const PrivateNote& n) {
  return dumped(json{{"from", n.from}, {"target", n.target}, {"text", n.text}});
}

std::string encode(const FriendsNote& n) {
  return dumped(json{{"user", n.user}, {"friends", n.friends}});
}

std::string encode(const EpochNote& n) {
  return dumped(json{{"player", n.player}, {"epoch", n.epoch}, {"changed_at", n.changedAt}});
}

std::string encode(const BalanceNote& n) {
  return dumped(json{{"player", n.player}, {"balance", n.balance}});
}

std::optional<NodeNote> decodeNode(const std::string& body) {
  auto j = parse(body);
  NodeNote n;
  // The order matters: !j guards every *j after it, and the chain stops at the first field that
  // fails.
  if (!j || !text(*j, "node", n.node) || !isNodeId(n.node) || !text(*j, "url", n.url))
    return std::nullopt;
  return n;
}

std::optional<PresenceNote> decodePresence(const std::string& body) {
  auto j = parse(body);
  PresenceNote n;
  PeerPresence& p = n.presence;
  std::int64_t status = 0;
  if (!j || !text(*j, "node", n.node) || !isNodeId(n.node) || !text(*j, "user", p.userId) ||
      !number(*j, "status", status) || !text(*j, "message", p.message) ||
      !texts(*j, "friends", p.friends))
    return std::nullopt;
  // Booleans have no reader of their own, so presence and type are tested here before get<bool>.
  auto online = j->find("online");
  auto hasMessage = j->find("has_message");
  if (online == j->end() || !online->is_boolean() || hasMessage == j->end() ||
      !hasMessage->is_boolean() || status < 0 || status > static_cast<int>(ch::kMaxStatus))
    return std::nullopt;
  p.online = online->get<bool>();
  p.hasMessage = hasMessage->get<bool>();
  // The cast comes after the range test above, so only 0 to kMaxStatus gets here.
  p.status = static_cast<ch::Status>(status);
  return n;
}

std::optional<PrivateNote> decodePrivate(const std::string& body) {
  auto j = parse(body);
  PrivateNote n;
  if (!j || !text(*j, "from", n.from) || !text(*j, "target", n.target) || !text(*j, "text", n.text))
    return std::nullopt;
  return n;
}

std::optional<FriendsNote> decodeFriends(const std::string& body) {
  auto j = parse(body);
  FriendsNote n;
  // A user without friends must send an empty array; leaving the key out refuses the note.
  if (!j || !text(*j, "user", n.user) || !texts(*j, "friends", n.friends)) return std::nullopt;
  return n;
}

std::optional<EpochNote> decodeEpoch(const std::string& body) {
  auto j = parse(body);
  EpochNote n;
  // Both numbers are read as 64-bit integers; a number sent as a string is refused.
  if (!j || !text(*j, "player", n.player) || !number(*j, "epoch", n.epoch) ||
      !number(*j, "changed_at", n.changedAt))
    return std::nullopt;
  return n;
}

std::optional<BalanceNote> decodeBalance(const std::string& body) {
  auto j = parse(body);
  BalanceNote n;
  if (!j || !text(*j, "player", n.player) || !number(*j, "balance", n.balance)) return std::nullopt;
  return n;
}

}  // namespace zx::server::cluster
