#pragma once
// The game backend as the game sees it: accounts, the player's user data (key to text), friends
// and tokens for the realtime services. services/ implements it over HTTP+JSON or in memory.
// Every call answers exactly once, through `done` or `failed`, on the calling device's frame.

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace zx {

struct BackendError {
  std::string code;     // machine-readable, e.g. "InvalidCredentials", "NotAuthenticated"
  std::string message;  // for the debug log
};
using BackendFailed = std::function<void(const BackendError&)>;

struct LoginResult {
  std::string playerId;
  std::string sessionTicket;
  bool newlyCreated = false;
};

// One user-data record as the backend returns it; the game reads only `value`.
struct UserDataRecord {
  std::string value;
  int64_t lastUpdated = 0;  // seconds since the Unix epoch
  bool isPublic = true;
};
using UserData = std::map<std::string, UserDataRecord>;

struct LinkResult {
  // No player held the social identity before this link: it earns the link reward. Decided by
  // the backend, so it is true at most once per identity.
  bool firstLink = false;
};

struct FriendInfo {
  std::string playerId;
  std::string displayName;
};

enum class UserDataPermission { Public, Private };

class Backend {
 public:
  virtual ~Backend() = default;

  // Sets the title every later request is made for (called once at login).
  virtual void setTitle(const std::string& titleId) = 0;

  virtual void loginWithCustomId(const std::string& customId, bool createAccount,
                                 std::function<void(const LoginResult&)> done,
                                 BackendFailed failed) = 0;
  virtual void loginWithSocialToken(const std::string& accessToken, bool createAccount,
                                    std::function<void(const LoginResult&)> done,
                                    BackendFailed failed) = 0;
  virtual void loginWithEmail(const std::string& email, const std::string& password,
                              std::function<void(const LoginResult&)> done,
                              BackendFailed failed) = 0;
  virtual void registerWithEmail(const std::string& email, const std::string& password,
                                 const std::string& username,
                                 std::function<void(const LoginResult&)> done,
                                 BackendFailed failed) = 0;
  virtual void sendRecoveryEmail(const std::string& email, std::function<void()> done,
                                 BackendFailed failed) = 0;
  // Sets a new password with the one-time code of the recovery e-mail; ends the account's other
  // sessions.
  virtual void resetPassword(const std::string& email, const std::string& code,
                             const std::string& newPassword, std::function<void()> done,
                             BackendFailed failed) = 0;
  // Without forceLink an identity another player holds fails with "SocialLinkedElsewhere".
  virtual void linkSocialAccount(const std::string& accessToken, bool forceLink,
                                 std::function<void(const LinkResult&)> done,
                                 BackendFailed failed) = 0;
  virtual void updateDisplayName(const std::string& displayName, std::function<void()> done,
                                 BackendFailed failed) = 0;

  // Another player's data is readable when its records are public; an empty id reads one's own.
  virtual void getUserData(const std::string& playerId, std::function<void(const UserData&)> done,
                           BackendFailed failed) = 0;
  // Merges `changes` into the logged-in player's data.
  virtual void updateUserData(const std::map<std::string, std::string>& changes,
                              UserDataPermission permission, std::function<void()> done,
                              BackendFailed failed) = 0;

  virtual void getFriendsList(std::function<void(const std::vector<FriendInfo>&)> done,
                              BackendFailed failed) = 0;
  virtual void addFriend(const std::string& playerId, std::function<void()> done,
                         BackendFailed failed) = 0;
  virtual void removeFriend(const std::string& playerId, std::function<void()> done,
                            BackendFailed failed) = 0;

  // A signed token for the realtime room and chat services of application `appId`.
  virtual void getRealtimeToken(const std::string& appId,
                                std::function<void(const std::string& token)> done,
                                BackendFailed failed) = 0;

  // The player id of the current login, empty before one.
  virtual const std::string& playerId() const = 0;
};

}  // namespace zx
