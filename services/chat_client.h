#pragma once
// zx::ChatClient over any Transport, speaking the binary chat protocol. One per device; see
// platform/chat.h for the rules callers rely on.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/chat.h"
#include "platform/engine.h"
#include "protocol/chat_messages.h"
#include "services/listener_set.h"
#include "services/service_connection.h"

namespace zx::services {

class NetworkChatClient final : public ChatClient,
                                public std::enable_shared_from_this<NetworkChatClient> {
 public:
  NetworkChatClient(Device& device, TransportFactory transports);
  ~NetworkChatClient() override;

  void addListener(ChatListener& listener) override { listeners_.add(listener); }
  void removeListener(ChatListener& listener) override { listeners_.remove(listener); }

  void connect(const std::string& appId, const std::string& appVersion,
               const AuthValues& auth) override;
  void disconnect() override;
  bool isConnected() const override { return phase_ == Phase::Ready; }
  const std::string& userId() const override { return auth_.userId; }

  void subscribe(const std::vector<std::string>& channels) override;
  void setOnlineStatus(int status, const std::string& message = "") override;
  void sendPrivateMessage(const std::string& userId, const std::string& message) override;
  void addFriends(const std::vector<std::string>& userIds) override;
  void removeFriends(const std::vector<std::string>& userIds) override;

 private:
  enum class Phase { Disconnected, Connecting, Ready };

  bool ready(const char* what) const;
  void send(const protocol::chat::ClientMessage& message);
  void onReceived(const Bytes& message);
  void handle(const protocol::chat::ServerMessage& message);
  void dropConnection(DisconnectCause cause);

  std::shared_ptr<DeviceLink> link_;
  ServiceConnection connection_;
  ListenerSet<ChatListener> listeners_;
  Phase phase_ = Phase::Disconnected;
  std::uint64_t epoch_ = 0;
  std::string appId_, appVersion_;
  AuthValues auth_;
  std::optional<DisconnectCause> closingCause_;
};

}  // namespace zx::services
