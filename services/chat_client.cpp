/*
 * Turns chat calls into binary frames and received frames into listener calls. connect() opens the
 * transport, opened() sends the Connect greeting, and the server's Connected answer comes back
 * through received() and handle(), which marks the client ready. Until then the public commands
 * are dropped with a warning, not queued, so a caller should wait for onChatConnected() before it
 * subscribes or sends.
 */
#include "services/chat_client.h"

#include <spdlog/spdlog.h>

#include "protocol/chat_codec.h"

namespace zx::services {

namespace ch = protocol::chat;

NetworkChatClient::NetworkChatClient(Device& device, TransportFactory transports)
    : ServiceClient(device, std::move(transports), "chat") {}

void NetworkChatClient::connect(const std::string& appId, const std::string& appVersion,
                                const AuthValues& auth) {
  open(appId, appVersion, auth);
}

void NetworkChatClient::opened() { send(hello<ch::Connect>()); }

void NetworkChatClient::dropped(DisconnectCause cause) {
  // The cause is captured by value because the lambda outlives this call.
  later(
      [this, cause] { listeners_.forEach([&](ChatListener& l) { l.onChatDisconnected(cause); }); });
}

bool NetworkChatClient::ready(const char* what) const {
  if (phase() == Phase::Ready) return true;
  spdlog::warn("chat: {} while not connected; dropped", what);
  return false;
}

void NetworkChatClient::send(const ch::ClientMessage& message) {
  sendFrame(ch::encodeFrame(message));
}

void NetworkChatClient::subscribe(const std::vector<std::string>& channels) {
  if (!ready("subscribe")) return;
  send(ch::Subscribe{channels});
}

void NetworkChatClient::setOnlineStatus(int status, const std::string& message) {
  if (!ready("setOnlineStatus")) return;
  // Checked before the cast below, so a number outside 0 to kMaxStatus never becomes a ch::Status.
  // An empty message is sent with its flag false, meaning no message.
  if (status < 0 || status > ch::kMaxStatus)
    return spdlog::warn("chat: status {} out of range; dropped", status);
  send(ch::SetStatus{static_cast<ch::Status>(status), !message.empty(), message});
}

void NetworkChatClient::sendPrivateMessage(const std::string& userId, const std::string& message) {
  if (ready("sendPrivateMessage")) send(ch::SendPrivate{userId, message});
}

void NetworkChatClient::addFriends(const std::vector<std::string>& userIds) {
  // ready() is asked first, so an empty list still logs the warning while offline; when connected
  // it sends nothing.
  if (ready("addFriends") && !userIds.empty()) send(ch::AddFriends{userIds});
}

void NetworkChatClient::removeFriends(const std::vector<std::string>& userIds) {
  if (ready("removeFriends") && !userIds.empty()) send(ch::RemoveFriends{userIds});
}

void NetworkChatClient::received(const Bytes& message) {
  // One received block may hold several messages; they are handed over together with the decoding
  // error.
  std::vector<ch::ServerMessage> messages;
  auto error = ch::decodeServerFrames(message, messages);
  dispatch(messages, error, [this](const ch::ServerMessage& m) { handle(m); });
}

void NetworkChatClient::handle(const ch::ServerMessage& message) {
  // A new kind of server message needs its own branch: without one it still compiles and is
  // silently ignored.
  std::visit(
      [this](const auto& m) {
        using T = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<T, ch::Connected>) {
          // Comes before the listeners, so that one calling subscribe() from onChatConnected()
          // already passes ready().
          markReady();
          listeners_.forEach([](ChatListener& l) { l.onChatConnected(); });
        } else if constexpr (std::is_same_v<T, ch::Subscribed>) {
          // The server grants a request whole or refuses it with an Error (logged).
          std::vector<bool> results(m.channels.size(), true);
          listeners_.forEach([&](ChatListener& l) { l.onSubscribed(m.channels, results); });
        } else if constexpr (std::is_same_v<T, ch::PrivateMessage>) {
          listeners_.forEach(
              [&](ChatListener& l) { l.onPrivateMessage(m.sender, m.text, m.channel); });
        } else if constexpr (std::is_same_v<T, ch::StatusUpdate>) {
          int status = static_cast<int>(m.status);
          listeners_.forEach([&](ChatListener& l) {
            l.onStatusUpdate(m.userId, status, m.hasMessage, m.message);
          });
        } else if constexpr (std::is_same_v<T, ch::Error>) {
          serverError(m);
        }
      },
      message);
}

}  // namespace zx::services
