#pragma once
// The realtime chat service as the game sees it: channels, one's own status, private messages
// and the status of watched friends.
//
// services/ implements it over WebSocket or over an in-memory network. Game code reaches it as
// currentDevice().service<zx::ChatClient>().
//
// Threading, callbacks and listeners follow the rules of platform/room.h: methods on the
// device's thread, ChatListener callbacks at the start of a frame through Device::post, any
// number of unowned listeners that remove themselves before they die. Nothing needs servicing
// per frame: the network side runs on its own and only posts into the device's inbox.

#include <string>
#include <vector>

#include "platform/room.h"  // AuthValues, DisconnectCause

namespace zx {

// The chat service's status codes, also sent as plain ints.
namespace ChatStatus {
constexpr int Offline = 0;
constexpr int Invisible = 1;
constexpr int Online = 2;
constexpr int Away = 3;
constexpr int DoNotDisturb = 4;
constexpr int LookingForGroup = 5;
constexpr int Playing = 6;
}  // namespace ChatStatus

class ChatListener {
 public:
  virtual ~ChatListener() = default;
  // connect() succeeded.
  virtual void onChatConnected() {}
  // subscribe() answered: per channel, whether it was subscribed.
  virtual void onSubscribed(const std::vector<std::string>& /*channels*/,
                            const std::vector<bool>& /*results*/) {}
  // A private message to this user, or one's own message echoed back (sender == own user id).
  // `channel` names the private conversation.
  virtual void onPrivateMessage(const std::string& /*sender*/, const std::string& /*message*/,
                                const std::string& /*channel*/) {}
  // A watched friend's status: when the friend is added to the watch list, at every change and
  // Offline when the friend disconnects. gotMessage tells whether `message` came with it.
  virtual void onStatusUpdate(const std::string& /*user*/, int /*status*/, bool /*gotMessage*/,
                              const std::string& /*message*/) {}
  // The connection ended; the online manager connects again.
  virtual void onChatDisconnected(DisconnectCause /*cause*/) {}
};

class ChatClient {
 public:
  virtual ~ChatClient() = default;

  // The online manager adds itself once it creates the client; dialogs while they live.
  virtual void addListener(ChatListener& listener) = 0;
  virtual void removeListener(ChatListener& listener) = 0;

  // Login and reconnect after a loss: connects as auth.userId; onChatConnected or
  // onChatDisconnected follows.
  virtual void connect(const std::string& appId, const std::string& appVersion,
                       const AuthValues& auth) = 0;
  // User switch: closes the connection; watchers see this user go Offline.
  virtual void disconnect() = 0;
  // Friends window and invitations: whether the connection is up.
  virtual bool isConnected() const = 0;
  // The user id of the current connection.
  virtual const std::string& userId() const = 0;

  // Online manager on onChatConnected: subscribes to "invitationsChannel"; onSubscribed follows.
  virtual void subscribe(const std::vector<std::string>& channels) = 0;
  // Online manager on onSubscribed (Online) and whenever its presence changes; watchers hear it.
  virtual void setOnlineStatus(int status, const std::string& message = "") = 0;
  // Private-room invitation: the recipient gets onPrivateMessage and so does the sender (echo).
  virtual void sendPrivateMessage(const std::string& userId, const std::string& message) = 0;
  // Friends list refresh (the previous list is removed first): watches these users; each one's
  // current status comes back at once as onStatusUpdate, then every change.
  virtual void addFriends(const std::vector<std::string>& userIds) = 0;
  virtual void removeFriends(const std::vector<std::string>& userIds) = 0;
};

}  // namespace zx
