/*
 * Declares the backend a device talks to: operations go in with a pair of callbacks, and one of
 * the two is called on a later device frame as long as the object lives. The operations share one
 * private template that does the sending and the checking. The session is just the player id and
 * ticket of the latest successful login, held in memory, so a login has to succeed before calls
 * that need a ticket can reach the server.
 */
#pragma once
// zx::Backend over a BackendTransport with the shared JSON codecs: keeps the session ticket of
// the last login and sends it with every request that needs one. Answers reach the calling
// device's frame through its inbox.

#include <memory>
#include <string>

#include "platform/backend.h"
#include "platform/engine.h"
#include "services/backend_transport.h"
#include "services/device_link.h"

namespace zx::services {

// Create it with std::make_shared: pending answers find their way back through weak_from_this(),
// which yields nothing for an object on the stack or in a unique_ptr.
class JsonBackend final : public Backend, public std::enable_shared_from_this<JsonBackend> {
 public:
  // The device is referenced, not owned, and has to outlive this object, whose destructor cuts the
  // link to it.
  JsonBackend(Device& device, std::shared_ptr<BackendTransport> transport);
  ~JsonBackend() override;

  // Only stores the value; no request carries it.
  void setTitle(const std::string& titleId) override { titleId_ = titleId; }
  void loginWithCustomId(const std::string& customId, bool createAccount,
                         std::function<void(const LoginResult&)> done,
                         BackendFailed failed) override;
  void loginWithSocialToken(const std::string& accessToken, bool createAccount,
                            std::function<void(const LoginResult&)> done,
                            BackendFailed failed) override;
  void loginWithEmail(const std::string& email, const std::string& password,
                      std::function<void(const LoginResult&)> done, BackendFailed failed) override;
  // On success this also starts a session, with the same result type as the logins.
  void registerWithEmail(const std::string& email, const std::string& password,
                         const std::string& username, std::function<void(const LoginResult&)> done,
                         BackendFailed failed) override;
  void sendRecoveryEmail(const std::string& email, std::function<void()> done,
                         BackendFailed failed) override;
  void resetPassword(const std::string& email, const std::string& code,
                     const std::string& newPassword, std::function<void()> done,
                     BackendFailed failed) override;
  void linkSocialAccount(const std::string& accessToken, bool forceLink,
                         std::function<void(const LinkResult&)> done,
                         BackendFailed failed) override;
  void updateDisplayName(const std::string& displayName, std::function<void()> done,
                         BackendFailed failed) override;
  void getUserData(const std::string& playerId, std::function<void(const UserData&)> done,
                   BackendFailed failed) override;
  // The permission applies to all the changes of the call.
  void updateUserData(const std::map<std::string, std::string>& changes,
                      UserDataPermission permission, std::function<void()> done,
                      BackendFailed failed) override;
  void getFriendsList(std::function<void(const std::vector<FriendInfo>&)> done,
                      BackendFailed failed) override;
  void addFriend(const std::string& playerId, std::function<void()> done,
                 BackendFailed failed) override;
  void removeFriend(const std::string& playerId, std::function<void()> done,
                    BackendFailed failed) override;
  void getRealtimeToken(const std::string& appId,
                        std::function<void(const std::string& token)> done,
                        BackendFailed failed) override;
  void initialCoins(std::function<void(int64_t coins)> done, BackendFailed failed) override;
  // `ticket` goes into the request as given; it is not the session ticket, which is added
  // separately.
  void spinWheel(const std::string& mode, const std::string& ticket,
                 std::function<void(const WheelResult&)> done, BackendFailed failed) override;
  void advertTicket(const std::string& kind, std::function<void(const RewardTicket&)> done,
                    BackendFailed failed) override;
  // Expects the ticket string from the RewardTicket that advertTicket() delivered.
  void redeemAdvertTicket(const std::string& ticket, std::function<void(int64_t coins)> done,
                          BackendFailed failed) override;
  void buyPack(const std::string& kind, int index, std::function<void(const PackResult&)> done,
               BackendFailed failed) override;
  void submitNamePhrase(const std::string& phrase, std::function<void(int64_t coins)> done,
                        BackendFailed failed) override;
  // Empty until a login has succeeded. The reference is to a member that the next login
  // overwrites, so copy it to keep the value.
  const std::string& playerId() const override { return playerId_; }

  // The title set at login (the server serves one title; kept for logs).
  const std::string& titleId() const { return titleId_; }
  // Called with every successful login's answer (device thread).
  void rememberLogin(const std::string& playerId, const std::string& ticket);

 private:
  // Defined in the .cpp, so it can be used only there; a new operation belongs in that file too.
  // onOk is called as onOk(JsonBackend&, const Response&) and must not be empty, whereas failed
  // may be.
  template <class Request, class OnOk>
  void call(const Request& request, OnOk onOk, BackendFailed failed);

  // Pending requests hold their own copy, so the link can outlive this object and swallow late
  // answers.
  std::shared_ptr<DeviceLink> link_;
  std::shared_ptr<BackendTransport> transport_;
  // Read and written on the device thread only, without a lock.
  std::string titleId_, playerId_, ticket_;
};

}  // namespace zx::services
