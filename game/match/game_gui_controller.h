#pragma once
// The match screen: seats and colours, the stake, the wait for every device, turn switching,
// players who leave, the match's room events, finishing with prizes and the results window,
// and leaving back to the menu.

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/match/match_outbox.h"
#include "platform/engine.h"
#include "platform/room.h"
#include "rules/dice_seed.h"
#include "rules/match_state.h"

namespace zx {

class PlayerObject;
class PlayerAvatarController;
class UpdatePlayerTimer;
class GameFinishWindowController;
class LudoGameController;
class GameDiceController;
class MatchNotices;
namespace art::motion {
class SparkBurst;
}

class GameGUIController : public Component, public RoomListener {
 public:
  // --- set in the layout
  SoundRef myTurnSource, oppoTurnSource, WinSound;
  std::array<std::array<SceneObject*, 4>, 4> PlayersPawns{};
  std::array<SceneObject*, 4> PlayersDices{}, HomeLockObjects{}, Players{}, PlayersTimers{};
  std::array<SceneObject*, 4> PlayersChatBubbles{}, PlayersChatBubblesText{},
      PlayersChatBubblesImage{};
  std::array<Button*, 4> PlayersAvatarsButton{};
  SceneObject* ludoBoard = nullptr;
  std::array<Image*, 4> diceBackgrounds{};
  std::array<std::vector<Image*>, 4> playersPawnsColors, playersPawnsMultiple, playersPawns;
  Color colorRed = Color::rgb(0xFA0C0C), colorBlue = Color::rgb(0x0056FF),
        colorYellow = Color::rgb(0xFFA300), colorGreen = Color::rgb(0x08AE1E);
  SceneObject *ScreenShotController = nullptr, *invitationDialog = nullptr,
              *addedFriendWindow = nullptr, *PlayerInfoWindow = nullptr, *ChatWindow = nullptr,
              *ChatButton = nullptr;
  // Set by the layout: fills the information window with the tapped seat's figures.
  std::function<void(const PlayerObject& seat)> showPlayerInfo;
  bool SecondPlayerOnDiagonal = true;
  SceneObject *TIPButtonObject = nullptr, *TIPObject = nullptr, *firstPrizeObject = nullptr,
              *SecondPrizeObject = nullptr;
  Text *firstPrizeText = nullptr, *secondPrizeText = nullptr;
  GameFinishWindowController* GameFinishWindow = nullptr;
  LudoGameController* ludo = nullptr;
  // Beside the colours, for players who see them alike: a letter on every pawn and in every yard.
  std::array<std::vector<Image*>, 4> playersPawnsMarks;
  std::array<Image*, 4> yardMarks{};
  MatchNotices* notices = nullptr;
  art::motion::SparkBurst* celebration = nullptr;

  // --- state
  // Everything that decides later moves; the fields below that mirror it are views into it.
  rules::MatchState matchState;
  int& currentPlayerIndex = matchState.currentPlayer;
  bool AllPlayersReady = false;
  std::vector<std::string> PlayersIDs;
  std::array<PlayerAvatarController*, 4> ActivePlayers{};  // by screen seat
  std::vector<PictureRef> avatars;
  std::vector<std::string> names;
  std::vector<std::shared_ptr<PlayerObject>> playerObjects;
  int myIndex = 0;
  std::string myId;
  int ActivePlayersInRoom = 0;
  std::vector<PictureRef> emojiSprites;
  std::string CurrentPlayerID;
  int requiredToStart = 0;
  std::vector<std::shared_ptr<PlayerObject>> playersFinished;
  bool iFinished = false;
  bool FinishWindowActive = false;
  int firstPlacePrize = 0, secondPlacePrize = 0;
  int colourTurn = 0;  // r: this device's colours and board turn

  // --- operations (turns)
  void SendFinishTurn();
  void PauseTimers();
  void restartTimer();
  void setCurrentPlayerIndex(int current);
  void SetTurn();
  void ButtonClick(const std::string& id);
  static constexpr const char* kFriendRequestSentText = "Friend request sent";
  // Against the computer without a server: what the prize shows, and the notice at the start.
  static constexpr const char* kNoCoinsPrizeText = "for fun";
  static constexpr const char* kNoCoinsText = "No server: this match is for fun, no coins at stake";
  static constexpr const char* kFriendRequestFailedText =
      "The request was not sent. Try again later.";
  // Asks the backend to add the player whose avatar was tapped (CurrentPlayerID) and tells the
  // player whether it worked; `answered` hears the same.
  void AddFriendButtonClick(std::function<void(bool sent)> answered = {});
  void ShowHideChatWindow();
  void ShareScreenShot();
  void StartTimer();
  void StopTimers();
  void setPlayerDisconnected(int i);
  int GetPlayerPosition(const std::string& id) const;

  // --- operations (finishing)
  void FinishedGame();
  void SetFinishGame(const std::string& id, bool me);
  void LeaveGame(bool finishWindow);
  void TIPButton();
  void CheckPlayersIfShouldFinishGame();

  // --- seats
  int seatOfPlayer(int playerIndex) const { return matchState.seatOfPlayer[playerIndex]; }
  int playerOfSeat(int seat) const { return matchState.playerOfSeat[seat]; }
  PlayerAvatarController* avatarOf(int playerIndex) const;
  UpdatePlayerTimer* timerOf(int playerIndex) const;
  GameDiceController* diceOf(int playerIndex) const;
  bool isLocal(int playerIndex) const { return playerIndex == myIndex; }
  // This device's colour of a screen seat, and its word ("red", "green", "blue", "yellow").
  Color seatColour(int seat) const;
  const char* seatColourWord(int seat) const;
  // What the banner and the notices call a player: the name, else the seat's colour.
  std::string shownName(int playerIndex) const;
  bool matchOver() const { return FinishWindowActive; }
  // Every player of the match by identifier, in place order: those who finished, in order, then
  // those still playing and then those who left, each in player order. The same on every device
  // once its match is over.
  std::vector<std::string> finalPlaces();

  // The board after every turn start, in order: devices of one room must agree.
  std::vector<uint64_t> turnHashes;
  uint64_t boardHash() const { return matchState.hash(); }
  // What this screen waits on (the turn, who is leaving, the events held back), for the report
  // of a match that did not end.
  std::string describeWaiting() const;

  // The board came to rest (a move or a throw ended): held events may apply now.
  void onSettled();
  // Every event this device raises goes out through here.
  MatchOutbox& outbox() { return outbox_; }

  // --- dice dealt by the server: at a refereed table (the room shows the seed's hash "sh") a
  // throw is asked for, and only a throw the server sends counts.
  bool serverDealsDice() const;
  // The local throw there: false, sending nothing, when the rules refuse it now.
  bool askForThrow();
  // The throw the server dealt for `bot`, whose pause is over: nullopt while it has not come.
  std::optional<int> takeBotThrow(int bot);
  // After the match: the seed the server revealed, and whether it matched the hash shown before
  // play and reproduced every throw this device saw.
  std::string revealedSeed;
  bool diceVerified = false;

  // --- players who drop and come back (game_gui_rejoin.cpp)
  // Whether a player's device is away: the server holds their seat for its grace period.
  bool isAway(int playerIndex) const;
  // The ring of the current player ran out on this device (UpdatePlayerTimer): an away
  // player's turn then ends when the server agrees.
  void ringRanOut();
  // This match screen was rebuilt from the server's account of a running match.
  bool rejoined() const { return rejoined_; }
  // A rebuilt screen learns its opponents' names once their profiles arrive.
  void showPlayerName(const std::string& id, const std::string& name);

  // --- the room connection of an online match (game_gui_connection.cpp)
  // Once it breaks mid-match nothing more is played here, for only the server knows how the
  // match goes on: no turn, throw, move, ring or bot. A rejoin builds a new screen from the
  // server's account; otherwise the online manager tells the player what became of the match.
  void haltForLostConnection();
  bool halted() const { return halted_; }
  static constexpr const char* kReconnectingText = "Connection lost: reconnecting...";
  // The local balance right after the stake (at a rebuilt screen: when it started); -1 when
  // unknown or nothing is at stake.
  int64_t coinsAfterStake() const { return coinsAfterStake_; }

  // --- what waits while the local player plays (game_gui_requests.cpp)
  // A friend request or an interstitial would cover the board while a turn ring runs: they wait
  // until the local player has finished, the results show, or the match is left. A request
  // is only named by a notice meanwhile, once the local turn is over.
  bool stillPlaying() const { return !iFinished && !FinishWindowActive; }
  size_t heldFriendRequests() const { return heldRequests_.size(); }
  bool interstitialHeld() const { return interstitialDue_; }

  // RoomListener
  void onEvent(uint8_t code, const EventContent& content, int senderActor) override;
  void onMemberLeft(const RoomMember& member) override;
  void onDisconnected(DisconnectCause cause) override;

  void onCreate() override;
  void onStart() override;
  void onDestroy() override;

 private:
  struct HeldEvent {
    rules::TurnCommand command;
    int player;           // the sender's player index
    bool leaves = false;  // not a command: the player left the room (command unused)
  };
  void buildSeats();
  void seatPlayers();
  void applyColours();
  void chargeStake();
  // Sets the local balance only: the coins are the backend's, which books stake and prizes itself.
  void showCoins(int coins);
  void computePrizes();
  void waitForPlayersToStart();
  void SetMyTurn();
  void SetOpponentTurn();
  void BotDelay();
  void StopAndFinishGame();
  void ShowGameFinishWindow();
  bool CheckIfOtherPlayerIsBot();
  void AddBotToListOfWinners();
  int PlayedGame();
  void countMatchPlayed();
  void interstitialOnce();
  void payOut(int place);
  void celebrate(int playerIndex);

  // Events: checked at arrival, applied in arrival order once this device has reached them.
  void receiveTurnEvent(uint8_t code, const EventContent& content, int sender);
  bool applyTurnEvent(const HeldEvent& e);
  void receiveChat(uint8_t code, const EventContent& content, int sender);
  void receiveAddFriend(const EventContent& content, int sender);
  // A throw the server dealt; false when it is none (then the event is judged as any other).
  bool receiveDealtThrow(const EventContent& content, int sender);
  void receiveSeed(const EventContent& content, int sender);
  // A bot waiting for its dealt throw throws it once it is here.
  void resumeBot();
  bool canStillReach(int player) const;
  void drainHeld();
  void playerLeft(int player);
  void stopAwaiting(int player);
  void applyDueDepartures();
  // Back into a running match: the state, the views and the current turn from the server's
  // account instead of a start.
  bool takeMatchOver(const std::string& restoreText);
  void showRestoredSeats();
  void resumeTurn();
  void receivePresence(uint8_t code, const EventContent& content, int sender);
  struct FriendRequest {
    std::string sender, shownName;
  };
  void holdFriendRequest(const std::string& sender, const std::string& shownName);
  void tellHeldRequest();
  // The local player is done (finished, results shown): what waited shows now.
  void releaseHeld();
  // Leaving mid-match: the requests show over the menu, the interstitial is dropped.
  void handOverHeldRequests();
  // The room's actors by player index, built when the players are seated.
  void mapActors();
  int playerOfActor(int actor);
  RoomClient* room() const;

  MatchOutbox outbox_;
  rules::PlayerIds playerIds_;                      // by player index
  std::vector<std::pair<int, int>> playerOfActor_;  // (actor, player index)
  std::deque<HeldEvent> held_;
  std::vector<bool> notAwaited_;  // by player index: the start no longer waits for them
  std::vector<bool> hasLeft_;     // by player index: their device has left the room
  bool draining_ = false;
  bool awaitingThrow_ = false;
  CallHandle throwWait_;
  std::vector<int> dealtThrows_;           // every throw the server dealt, in order
  std::deque<rules::DiceRoll> botThrows_;  // dealt for bots, not yet thrown here
  std::optional<rules::DiceSeed> revealed_;
  CallHandle readyPoll_;
  bool listening_ = false;
  std::vector<bool> away_;  // by player index
  bool rejoined_ = false;
  size_t timeOutAskedAt_ = 0;       // the turn (turnHashes.size()) whose time-out was asked for
  bool matchCounted_ = false;       // "GamesPlayed" counted this match
  bool interstitialShown_ = false;  // the match's one interstitial
  std::vector<FriendRequest> heldRequests_;  // one per sender, in arrival order
  std::string requestToTell_;                // named once the local turn is over
  bool interstitialDue_ = false;
  bool online_ = false;  // the match began in a room
  bool halted_ = false;
  int64_t coinsAfterStake_ = -1;
};

}  // namespace zx
