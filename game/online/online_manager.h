#pragma once
// The login and the connections behind every online screen: guest, e-mail and social logins,
// registration and password recovery, the realtime token, the room and chat connections, the
// profile load and the wait for the room service before the menu opens, the friends list and
// the user switch. One per device, created with the first screen and kept across screens.
//
// Every login is an attempt with its own completion and a time limit: answers that belong to an
// earlier attempt (or arrive after the limit) are dropped, so no login ever reports to another
// login's caller.

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "game/config/enums.h"
#include "game/config/static_strings.h"
#include "game/online/invitation_message.h"
#include "platform/backend.h"
#include "platform/chat.h"
#include "platform/engine.h"
#include "platform/room.h"

namespace zx::online {

class OnlineManager : public Component, public RoomListener, public ChatListener {
 public:
  using LoginDone = std::function<void(bool success)>;
  using Changes = std::map<std::string, std::string>;
  // Names and ids of the player's friends, in the backend's order.
  using FriendsReady = std::function<void(const std::vector<std::string>& names,
                                          const std::vector<std::string>& ids)>;
  // The same with each friend's picture: an http(s) address, or "avatar:N" for built-in N.
  using FriendsWithPicturesReady =
      std::function<void(const std::vector<std::string>& names, const std::vector<std::string>& ids,
                         const std::vector<std::string>& pictures)>;

  static constexpr const char* ObjectName = "OnlineManager";
  static constexpr const char* AppVersion = "1.4";
  static constexpr const char* InvitationsChannel = "invitationsChannel";
  // The protected store's key of the e-mail account's password.
  static constexpr const char* PasswordKey = "EmailAccountPassword";
  // What the player is told on the menu when the server did not start the table.
  static constexpr const char* StartRefusedMessage =
      "The match could not start: a player at the table no longer has the coins for the stake. "
      "Nothing was charged.";
  static constexpr const char* ComputerTableRefusedMessage =
      "The table against the computer could not be opened: ";

  // The device's manager, or null before the first screen and after a user switch.
  static OnlineManager* Instance(Device& device = currentDevice());

  std::string backendPlayerId;
  std::string authToken;
  bool isInMaster = false;
  bool isInLobby = false;
  // Seconds a login may take from its start until the menu loads; then it fails.
  float loginTimeout = 20.0f;
  // Seconds a match whose connection was lost keeps trying to get back in (as long as the
  // server holds the seat); then the player is told the match was lost.
  float rejoinTimeout = StaticStrings::roomDisconnectTimeoutInMatch;

  // Guest login with the device identifier (made and stored on first use).
  void Login(LoginDone onLoginUpdate = {});
  // Social login with the social client's current token; GameManager's nameMy and avatarMyUrl
  // are already set from the network.
  void LoginWithFacebook();
  // Links the current social token to the logged-in account. Without force an identity that
  // another account holds asks the player first (askBeforeForcingLink).
  void LinkFacebookAccount(bool force = false);
  // E-mail login with the stored address and protected password, else with the login form.
  void LoginWithEmailAccount();
  void RegisterNewAccountWithID();
  // The reset form: asks for the recovery mail.
  void resetPassword();
  // The code form: sets the new password with the mailed code, then logs in with it.
  void setNewPassword();
  // Fetches the friends and hands their names over once every name is in.
  void GetBackendFriends(FriendsReady ready = {});
  // The friends window's list: the backend's friends for every login type (the social network's
  // invitable friends are not listed: inviting them is not offered).
  void GetBackendFriendsWithPictures(FriendsWithPicturesReady ready);
  // After the friends list changed (a friend added or removed): the chat watches the new list.
  void refreshWatchedFriends();
  // Sends the private-room invitation (kInvitationTag;nameMy;message) to the chat user `id` and
  // remembers `id` in GameManager::invitationID; `message` is "<stake>;<room code>".
  void challengeFriend(const std::string& id, const std::string& message);
  // Logs out and returns to the login screen, which logs in again by the stored type.
  void switchUser();
  // The connection-lost dialog's retry: repeats the last login that did not reach the menu, else
  // the login of the stored type. False when there is nothing to repeat.
  bool retryLogin();
  void showMenu();

  // Set by the social controller: asks the player whether to take an identity over from another
  // account; the answer comes back through `answer`. Unset: never forced.
  std::function<void(std::function<void(bool force)> answer)> askBeforeForcingLink;
  // Set by the social controller: fills the friends window from the social network instead.
  std::function<void()> showInvitableFriends;
  // Set by the menu: called after a link so it can show the new name and picture.
  std::function<void()> linked;
  // Set by the menu while it is up: shows GameManager::menuMessage in its message dialog.
  std::function<void()> showMenuMessage;
  // Set by the invitation dialog: a checked private-room invitation from chat user `sender`.
  std::function<void(const std::string& sender, const Invitation& invitation)> invitationReceived;
  // Set by the friends window while it lives: a watched friend's status changed.
  std::function<void(const std::string& friendId, int status)> friendStatusChanged;

  // Engine hooks.
  void onCreate() override;
  void onStart() override;
  void onDestroy() override;

  // Room and chat listeners.
  void onConnectedToMaster() override;
  void onJoinedLobby() override;
  void onDisconnected(DisconnectCause cause) override;
  void onChatConnected() override;
  void onSubscribed(const std::vector<std::string>& channels,
                    const std::vector<bool>& results) override;
  void onChatDisconnected(DisconnectCause cause) override;
  void onPrivateMessage(const std::string& sender, const std::string& message,
                        const std::string& channel) override;
  void onStatusUpdate(const std::string& user, int status, bool gotMessage,
                      const std::string& message) override;

  // --- Matchmaking (online_manager_matchmaking.cpp) ------------------------------------------
  // Built-in avatar pictures; bots take theirs from them (filled from the static game variables
  // when empty).
  std::vector<PictureRef> avatarSprites;
  // This device created the current room; cleared when it is left.
  bool roomOwner = false;

  // "m": mode name, type name and the decimal stake, e.g. ClassicTwoPlayer500.
  static std::string matchmakingKey(MyGameMode mode, MyGameType type, int stake);
  // The table start (through the social controller's startRandomGame): joins a random room of
  // the current table's key or, when there is none, creates one with "m", "bt" and "fp", both
  // in one request to the room service.
  void JoinRoomAndStartGame();
  // The table start for a private table: a room named by eight random digits.
  void CreatePrivateRoom();
  // The match against the computer at the current stake and mode, with `bots` bots (1 or 3): a
  // closed, hidden table of this player alone, which the server referees like any other (its
  // dice, the stake and prize booked, the record kept); bots take every other seat at once.
  void playAgainstComputer(int bots);
  // The code dialog: joins the private room of that name; "pc" gives the stake once in.
  void JoinByRoomID(const std::string& code);
  // Match-finding screen when the last seat is taken (host) or the private start button.
  void StartGame();
  // (Re)starts the 10-second wait for bots (host of a public room only).
  void WaitForNewPlayer();
  void StartGameWithBots();
  void LoadBots();
  void AddBots();
  void AddBot(int index);
  void startGameScene();
  void LoadGameScene();
  // The lowest free opponent slot, or 0 when none is free.
  int GetFirstFreeSlot() const;
  std::string generateBotMoves();
  // Reads a bot script into GameManager; false (nothing changed) when it is malformed.
  bool extractBotMoves(const std::string& text);
  // ControlAvatars.PlayerJoined (or matchmaking itself without a screen): counts an arrival
  // and, on the host, restarts the bot wait while the room is short or starts the match.
  void countArrival();
  // ControlAvatars.PlayerDisconnected (or matchmaking without a screen): frees the slot.
  void freeSlot(int index);
  // Cancel and the failed-to-join window: leaves the room and resets the per-room state.
  void LeaveRoom();
  // Whether a table is being searched or filled (from the start until the match screen).
  bool matchmaking() const { return mm_.active; }
  // Device-clock second at which the bots are expected, negative when none are awaited.
  double botsExpectedAt() const { return mm_.botsAt; }
  // The host's start delay is running.
  bool startPending() const { return mm_.start.pending(); }

  // Room listener: matchmaking's part.
  void onCreatedRoom() override;
  void onCreateRoomFailed(RoomError error, const std::string& message) override;
  void onJoinedRoom() override;
  void onJoinRoomFailed(RoomError error, const std::string& message) override;
  void onLeftRoom() override;
  void onMemberEntered(const RoomMember& member) override;
  void onMemberLeft(const RoomMember& member) override;
  void onHostChanged(const RoomMember& newHost) override;
  void onEvent(uint8_t code, const EventContent& content, int senderActor) override;
  // A start the server refused because a member's coins no longer cover the stake.
  void onRequestRefused(RoomError error, const std::string& message) override;

  // --- Back into a match (online_manager_rejoin.cpp) -----------------------------------------
  void onSeatHeld(const std::string& room, int actor, int secondsLeft) override;
  // Whether the device is on its way back into a match (reconnecting, or its seat asked for).
  bool rejoining() const { return rejoin_.asked || rejoin_.reconnecting; }

  // Whether a login is under way (for the screens' buttons and tests).
  bool loginUnderWay() const { return attempt_.active; }
  // Whether the last login reached the menu and the room connection still stands.
  bool loggedIn() const { return loggedIn_; }

 private:
  struct Attempt {
    int id = 0;
    bool active = false;
    LoginDone done;
    CallHandle timeout;
  };

  int beginAttempt(LoginDone done);
  void finishAttempt(int id, bool success, bool showDialog);
  template <class Fn>
  auto guarded(int id, Fn fn);
  bool current(int id) const { return attempt_.active && attempt_.id == id; }

  void storeLogin(const LoginResult& result);
  // Writes the profile values a login sets: a new (or never initialised) account first gets the
  // starting values; `changesFor` sees the stored data of an existing account.
  void writeProfile(int id, bool isNew, bool fb, std::function<Changes(const UserData*)> changesFor,
                    std::function<void()> then);
  void startRealtime(int id);
  void connectRealtime(int id, const std::string& token);
  void pollReady(int id);
  void connectToChat();
  // The chat service watches the backend's friends of the player (after each chat login and
  // each change of the list).
  void watchFriends(const std::vector<FriendInfo>& friends);

  void emailLoginFailed(int id, const BackendError& error, bool automatic);
  void keepPassword(const std::string& password);
  void forgetPassword();
  std::string storedPassword();
  void showConnectionLost();
  // The room connection was lost while logged in: a match first tells the player what the
  // server booked for it (asked for first).
  void roomConnectionLost();
  // The balance the server answers now, or nullopt when it does not answer in time.
  void askBalance(std::function<void(std::optional<int64_t> coins)> then);

  Backend* backend();
  RoomClient* rooms();
  ChatClient* chat();

  Attempt attempt_;
  int nextAttempt_ = 1;
  bool profileLoaded_ = false;
  bool loggedIn_ = false;
  bool chatWanted_ = false;
  std::vector<std::string> watchedFriends_;
  // What retryLogin repeats; cleared once a login reaches the menu.
  std::function<void()> lastLogin_;

  // Per-room matchmaking state; a new search or a left room starts it afresh.
  struct Matchmaking {
    bool active = false;
    int generation = 0;  // answers of an earlier room or search are dropped
    CallHandle poll, botStart, start;
    std::vector<CallHandle> bots;
    bool botsLoading = false;
    std::array<bool, 3> counted{};  // the slot's arrival was counted
    double botsAt = -1;
    int privateAttempts = 0;
    bool computer = false;  // the room is a table against the computer
  };
  void startComputerMatch();
  // The way back into a match: after a lost connection the device connects again while the
  // server holds its seat; a login that finds a held seat goes into the match, not the menu.
  struct Rejoin {
    bool reconnecting = false;  // the connection of a running match is being made again
    bool asked = false;         // Rejoin sent, the answer awaited
    bool tookOver = false;      // the match screen has the server's account of the match
    double giveUpAt = 0;        // device time
    int generation = 0;
    CallHandle retry;
    bool closedByServer = false;  // the server ended the connection (else it was lost)
  };
  void comeBackToMatch(DisconnectCause cause);
  void reconnectForMatch(int generation);
  void rejoinFailed(const std::string& why);
  bool takeMatchOver(const std::string& restoreText);
  void showOpponentName(const std::string& id);
  bool matchRunning();
  // The running match screen's balance after its stake; -1 when unknown.
  int64_t matchCoinsAfterStake();
  Rejoin rejoin_;
  void resetMatchmaking();
  void waitUntilReady(int generation, std::function<void()> then);
  RoomOptions publicRoomOptions(const std::string& key);
  // A public search the service refused: tried again a second later, a few times.
  void searchFailed(const std::string& message);
  void refusedForCoins(const std::string& message);
  // Leaves the table and tells the player `text` on the menu (loaded again from the match
  // screen).
  void backToMenuWith(const std::string& text);
  void seatMember(const RoomMember& member);
  void loadOpponent(int index, const std::string& id, const UserData& data);
  void opponentReady(int index, const std::string& id, PictureRef picture);
  void leaveBadRoom(const std::string& why);
  void noteBotWait(double seconds);
  void completePendingBots();
  void readRoomProperties();
  const std::vector<PictureRef>& builtInAvatars();
  bool fromHost(int senderActor);
  Matchmaking mm_;
  // Actors of the current room that reported ready: each counts once.
  std::vector<int> readyActors_;
};

// Wraps a callback of attempt `id`: it runs only while the manager lives and the attempt is
// current.
template <class Fn>
inline auto OnlineManager::guarded(int id, Fn fn) {
  return [alive = std::weak_ptr<char>(lifeToken()), this, id,
          fn = std::move(fn)](const auto&... args) {
    if (alive.expired() || !current(id)) return;
    fn(args...);
  };
}

}  // namespace zx::online
