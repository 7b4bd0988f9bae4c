/*
 * Joins two sides: the ChatClient calls made by the game and the ServiceClient hooks through which
 * connection events arrive. The calls become frames once the phase is Ready, and the hooks turn
 * incoming frames into calls on the registered listeners.
 */
#pragma once
// zx::ChatClient over any Transport, speaking the binary chat protocol. One per device; see
// platform/chat.h for the rules callers rely on.

#include <string>
#include <vector>

#include "platform/chat.h"
#include "platform/engine.h"
#include "protocol/chat_messages.h"
#include "services/listener_set.h"
#include "services/service_client.h"

namespace zx::services {

class NetworkChatClient final : public ChatClient, public ServiceClient {
 public:
  NetworkChatClient(Device& device, TransportFactory transports);

  void addListener(ChatListener& listener) override { listeners_.add(listener); }
  void removeListener(ChatListener& listener) override { listeners_.remove(listener); }

  void connect(const std::string& appId, const std::string& appVersion,
               const AuthValues& auth) override;
  void disconnect() override { close(); }
  // An open transport is not enough: this turns true after the server has answered the greeting.
  bool isConnected() const override { return phase() == Phase::Ready; }
  const std::string& userId() const override { return auth().userId; }

  void subscribe(const std::vector<std::string>& channels) override;
  void setOnlineStatus(int status, const std::string& message = "") override;
  void sendPrivateMessage(const std::string& userId, const std::string& message) override;
  void addFriends(const std::vector<std::string>& userIds) override;
  void removeFriends(const std::vector<std::string>& userIds) override;

 private:
  // Hooks for the base class, which calls them as virtuals; game code has no reason to reach them.
  void opened() override;
  void received(const Bytes& message) override;
  void dropped(DisconnectCause cause) override;

  // Guard for the sending calls: false logs `what` as dropped, and the caller must then return
  // without sending.
  bool ready(const char* what) const;
  void send(const protocol::chat::ClientMessage& message);
  void handle(const protocol::chat::ServerMessage& message);

  ListenerSet<ChatListener> listeners_;
};

}  // namespace zx::services
