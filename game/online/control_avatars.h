#pragma once
// The match-finding screen's controller: the own seat, one waiting slot per opponent seat that
// turns into the opponent's picture as players or bots arrive, the private room's code with its
// share button, the private start button and the cancel buttons. Matchmaking (the online
// manager) calls into it as seats fill and empty; on the host it drives the start.
//
// Every screen piece is a reference set by the screen layout; any of them may be missing (tests,
// the simulator), and the controller then skips what it would have shown.

#include <array>
#include <string>
#include <vector>

#include "platform/engine.h"

namespace zx::online {

// What the screen draws besides the slots: seats taken and needed, and the wait for bots.
struct MatchFindingProgress {
  bool searching = false;  // a table is being filled (the screen is meant to be open)
  bool inRoom = false;     // a room has been joined or created
  bool isHost = false;
  bool privateRoom = false;
  int seated = 0;    // GameManager.currentPlayersCount: the own seat, opponents and bots in
  int required = 0;  // GameManager.requiredPlayers
  // Device-clock seconds (Time::time, the scaled clock Component::after counts) at
  // which the bots are expected to be seated; negative when no bot wait is running. On the host
  // it is its own timer; elsewhere the same wait counted from the last arrival it saw.
  double botsAt = -1;
  // Seconds left until then (0 once due), or negative without a bot wait.
  double secondsUntilBots = -1;
  // The match screen loads after the host's 3-second start delay.
  bool starting = false;
  std::string roomCode;  // a private room's code once it exists
};

class ControlAvatars : public Component {
 public:
  static constexpr int Slots = 3;
  // The failed-to-join window's own text.
  static constexpr const char* FailedToJoinMessage =
      "The room is closed, full or its code is wrong.";

  // --- Screen pieces (set by the layout; may be null)
  SoundRef playerJoin, playerLeft;
  Ref<SceneObject> FailedToJoinRoomWindow;
  Ref<Text> FailedToJoinText;     // what the window says
  Ref<SceneObject> CancelButton;  // the cancel button of a private room
  Ref<SceneObject> startButtonPrivate;
  Ref<Button> startButtonPrivateButton;  // its button, made usable while 2 or more are in
  Ref<SceneObject> RoomIDObject;
  Ref<Text> RoomIDText;
  std::array<Ref<SceneObject>, Slots> OppoProgressBar;  // the waiting indicator per slot
  std::array<Ref<SceneObject>, Slots> OppoAvatar;       // the avatar frame per slot
  std::array<Ref<Image>, Slots> OppoAvatarImage;
  std::array<Ref<Text>, Slots> OppoName;  // the opponent's name under the frame
  std::array<Ref<SceneObject>, Slots> InviteToJoinButtons;
  Ref<SceneObject> cancelGameButton;  // the cancel button of a public search
  Ref<SceneObject> matchPlayersCanvas;
  Ref<SceneObject> longTimeMessage;
  Ref<SceneObject> messageBubble;
  Ref<Text> shareNotice;  // what the player is told after sharing (e.g. "Copied ...")
  // Never set by the game: an automatic start after a found player is not part of it.
  bool foundPlayer = false;

  // The device's controller, or null when no match-finding screen is there.
  static ControlAvatars* Instance(Device& device = currentDevice());

  // --- Operations
  // SetMyData.MatchPlayer: prepares the screen for the table in GameManager and shows it.
  void reset();
  // Matchmaking, when an opponent's data or a bot is ready: shows the arrival; on the host it
  // restarts the bot wait while the room is short and starts the match once it is full.
  void PlayerJoined(int index, const std::string& id);
  // Matchmaking, when a member leaves: frees the slot.
  void PlayerDisconnected(int index);
  // Matchmaking, when a room has been created: the code to show and share.
  void updateRoomID(const std::string& code);
  // Matchmaking, when a room has been joined: the private room's cancel button.
  void setCancelButton();
  // Matchmaking: a private room could not be joined or its host left. `reason` is for the log.
  void ShowJoinFailed(const std::string& reason);
  // Matchmaking: the server refused the seat for coins; the window says `text`, its reason.
  void ShowSeatRefused(const std::string& text);
  // Share button: the code and the store link through the platform's share.
  void ShareCode();
  // Start button of a private room (its creator).
  void StartGamePrivate();
  // Cancel button of a public search: hides it; 3 s later leaves unless someone else is in.
  void cancelMatching();
  void cancelGameInvoke();
  // Cancel of a private room and the failed-to-join window's button: leaves the room.
  void CancelWaitingForPlayer();
  void showLongTimeMessage();
  void hideLongTimeMessage();
  void hideMessageBubble();
  // The app goes to the background (true) or returns: flush the room's outgoing messages.
  void OnApplicationPause(bool paused);

  // The screen's drawing: seats and the wait for bots.
  MatchFindingProgress progress() const;
  // Whether the screen is up.
  bool shown() const;

  void onCreate() override;
  void onDestroy() override;

 private:
  void showSlot(int index);
  CallHandle cancelCall_;
};

}  // namespace zx::online
