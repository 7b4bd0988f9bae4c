#include "services/chat_client.h"

#include <spdlog/spdlog.h>

#include <algorithm>

#include "protocol/chat_codec.h"

namespace zx::services {

namespace cp = protocol::chat;

NetworkChatClient::NetworkChatClient(Device& device, TransportFactory transports)
    : link_(DeviceLink::create(device)), connection_(link_, std::move(transports)) {}

NetworkChatClient::~NetworkChatClient() {
  link_->detach();
  connection_.close();
}

void NetworkChatClient::connect(const std::string& appId, const std::string& appVersion,
                                const AuthValues& auth) {
  if (phase_ != Phase::Disconnected) {
    spdlog::warn("chat: connect while already connected or connecting; ignored");
    return;
  }
  appId_ = appId;
  appVersion_ = appVersion;
  auth_ = auth;
  phase_ = Phase::Connecting;
  closingCause_.reset();
  ++epoch_;
  std::weak_ptr<NetworkChatClient> weak = weak_from_this();
  ServiceConnection::Handlers handlers;
  handlers.opened = [weak] {
    auto self = weak.lock();
    if (!self) return;
    const auto& a = self->auth_;
    self->send(cp::Connect{self->appId_, self->appVersion_, a.userId, authParameter(a, "username"),
                           authParameter(a, "Token")});
  };
  handlers.received = [weak](const Bytes& message) {
    if (auto self = weak.lock()) self->onReceived(message);
  };
  handlers.closed = [weak](TransportClose reason, const std::string& detail) {
    auto self = weak.lock();
    if (!self) return;
    DisconnectCause cause = self->closingCause_.value_or(disconnectCauseOf(reason));
    spdlog::info("chat: connection closed ({}, {}): {}", toString(reason), toString(cause), detail);
    self->dropConnection(cause);
  };
  connection_.open(std::move(handlers));
}

void NetworkChatClient::disconnect() {
  if (phase_ == Phase::Disconnected) return;
  dropConnection(DisconnectCause::ClientRequest);
}

void NetworkChatClient::dropConnection(DisconnectCause cause) {
  connection_.close();
  phase_ = Phase::Disconnected;
  ++epoch_;
  std::weak_ptr<NetworkChatClient> weak = weak_from_this();
  link_->post([weak, cause] {
    if (auto self = weak.lock())
      self->listeners_.forEach([&](ChatListener& l) { l.onChatDisconnected(cause); });
  });
}

bool NetworkChatClient::ready(const char* what) const {
  if (phase_ == Phase::Ready) return true;
  spdlog::warn("chat: {} while not connected; dropped", what);
  return false;
}

void NetworkChatClient::send(const cp::ClientMessage& message) {
  connection_.send(cp::encodeFrame(message));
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

void NetworkChatClient::onReceived(const Bytes& message) {
  std::vector<cp::ServerMessage> messages;
  auto error = cp::decodeServerFrames(message, messages);
  const std::uint64_t epoch = epoch_;
  for (const auto& m : messages) {
    handle(m);
    if (epoch_ != epoch) return;
  }
  if (error) {
    spdlog::error("chat: undecodable frame from the server ({}); dropping the connection",
                  protocol::describe(*error));
    dropConnection(DisconnectCause::ConnectionLost);
  }
}

void NetworkChatClient::handle(const cp::ServerMessage& message) {
  std::visit(
      [this](const auto& m) {
        using T = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<T, cp::Connected>) {
          phase_ = Phase::Ready;
          listeners_.forEach([](ChatListener& l) { l.onChatConnected(); });
        } else if constexpr (std::is_same_v<T, cp::Subscribed>) {
          // The server grants a request whole or refuses it with an Error (logged below).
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
          if (m.closing)
            closingCause_ = m.code == cp::Errc::BadToken || m.code == cp::Errc::NotAuthenticated
                                ? DisconnectCause::AuthenticationFailed
                                : DisconnectCause::ServerClosed;
          spdlog::warn("chat: server error {}{}: {}", cp::describe(m.code),
                       m.closing ? " (closing)" : "", m.message);
        }
      },
      message);
}

}  // namespace zx::services
