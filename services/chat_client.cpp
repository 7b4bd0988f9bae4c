#include "services/chat_client.h"

#include <spdlog/spdlog.h>

#include "protocol/chat_codec.h"

namespace zx::services {

namespace cp = protocol::chat;

NetworkChatClient::NetworkChatClient(Device& device, TransportFactory transports)
    : ServiceClient(device, std::move(transports), "chat") {}

void NetworkChatClient::connect(const std::string& appId, const std::string& appVersion,
                                const AuthValues& auth) {
  open(appId, appVersion, auth);
}

void NetworkChatClient::opened() { send(hello<cp::Connect>()); }

void NetworkChatClient::dropped(DisconnectCause cause) {
  later(
      [this, cause] { listeners_.forEach([&](ChatListener& l) { l.onChatDisconnected(cause); }); });
}

bool NetworkChatClient::ready(const char* what) const {
  if (phase() == Phase::Ready) return true;
  spdlog::warn("chat: {} while not connected; dropped", what);
  return false;
}

void NetworkChatClient::send(const cp::ClientMessage& message) {
  sendFrame(cp::encodeFrame(message));
}

void NetworkChatClient::subscribe(const std::vector<std::string>& channels) {
  if (!ready("subscribe")) return;
  send(cp::Subscribe{channels});
}

void NetworkChatClient::setOnlineStatus(int status, const std::string& message) {
  if (!ready("setOnlineStatus")) return;
  if (status < 0 || status > cp::kMaxStatus)
    return spdlog::warn("chat: status {} out of range; dropped", status);
  send(cp::SetStatus{static_cast<cp::Status>(status), !message.empty(), message});
}

void NetworkChatClient::sendPrivateMessage(const std::string& userId, const std::string& message) {
  if (ready("sendPrivateMessage")) send(cp::SendPrivate{userId, message});
}

void NetworkChatClient::addFriends(const std::vector<std::string>& userIds) {
  if (ready("addFriends") && !userIds.empty()) send(cp::AddFriends{userIds});
}

void NetworkChatClient::removeFriends(const std::vector<std::string>& userIds) {
  if (ready("removeFriends") && !userIds.empty()) send(cp::RemoveFriends{userIds});
}

void NetworkChatClient::received(const Bytes& message) {
  std::vector<cp::ServerMessage> messages;
  auto error = cp::decodeServerFrames(message, messages);
  dispatch(messages, error, [this](const cp::ServerMessage& m) { handle(m); });
}

void NetworkChatClient::handle(const cp::ServerMessage& message) {
  std::visit(
      [this](const auto& m) {
        using T = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<T, cp::Connected>) {
          markReady();
          listeners_.forEach([](ChatListener& l) { l.onChatConnected(); });
        } else if constexpr (std::is_same_v<T, cp::Subscribed>) {
          // The server grants a request whole or refuses it with an Error (logged).
          std::vector<bool> results(m.channels.size(), true);
          listeners_.forEach([&](ChatListener& l) { l.onSubscribed(m.channels, results); });
        } else if constexpr (std::is_same_v<T, cp::PrivateMessage>) {
          listeners_.forEach(
              [&](ChatListener& l) { l.onPrivateMessage(m.sender, m.text, m.channel); });
        } else if constexpr (std::is_same_v<T, cp::StatusUpdate>) {
          int status = static_cast<int>(m.status);
          listeners_.forEach([&](ChatListener& l) {
            l.onStatusUpdate(m.userId, status, m.hasMessage, m.message);
          });
        } else if constexpr (std::is_same_v<T, cp::Error>) {
          serverError(m);
        }
      },
      message);
}

}  // namespace zx::services
