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
  int64_t coins = -1;  // the balance after the link, its reward included; -1 when unknown
};

// The coins are the backend's: these are the answers of its named coin operations.
struct WheelResult {
  int sector = 0;  // in wheel order
  int64_t prize = 0;
  int64_t coins = 0;         // the balance after the spin
  std::string lastFreeTime;  // the new "FortuneWheelLastFreeTime" (ticks of the server's clock)
  int64_t secondsToFreeSpin = 0;
};
struct RewardTicket {
  std::string ticket;
  int64_t redeemableAt = 0;  // seconds since the Unix epoch: once the advert ran its length
};
struct PackResult {
  int64_t coins = 0;
  std::string packs;  // the pack list after the purchase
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

  // --- coins, kept by the backend (a user-data write of "Coins", "Chats", "Emoji" or
  // "FortuneWheelLastFreeTime" is refused). Each answers with the balance after it.
  // A new account's starting coins; asking again answers the balance.
  virtual void initialCoins(std::function<void(int64_t coins)>, BackendFailed failed) {
    unsupported(failed);
  }
  // mode "free", "paid" or "advert" (with a ticket of kind "spin"); the backend draws.
  virtual void spinWheel(const std::string& /*mode*/, const std::string& /*ticket*/,
                         std::function<void(const WheelResult&)>, BackendFailed failed) {
    unsupported(failed);
  }
  // Asked when a rewarded advert starts; kind "coins" or "spin".
  virtual void advertTicket(const std::string& /*kind*/, std::function<void(const RewardTicket&)>,
                            BackendFailed failed) {
    unsupported(failed);
  }
  // Pays a "coins" ticket once, after the advert's length.
  virtual void redeemAdvertTicket(const std::string& /*ticket*/, std::function<void(int64_t coins)>,
                                  BackendFailed failed) {
    unsupported(failed);
  }
  // kind "chat" or "emoji", at the backend's price.
  virtual void buyPack(const std::string& /*kind*/, int /*index*/,
                       std::function<void(const PackResult&)>, BackendFailed failed) {
    unsupported(failed);
  }
  virtual void submitNamePhrase(const std::string& /*phrase*/, std::function<void(int64_t coins)>,
                                BackendFailed failed) {
    unsupported(failed);
  }

  // The player id of the current login, empty before one.
  virtual const std::string& playerId() const = 0;

 private:
  static void unsupported(const BackendFailed& failed) {
    if (failed) failed(BackendError{"NotSupported", "this backend keeps no coins"});
  }
};

}  // namespace zx
