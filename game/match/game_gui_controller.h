#pragma once
// The match screen: seats and colours, the stake, the wait for every device, turn switching,
// players who leave, the match's room events, finishing with prizes and the results window,
// and leaving back to the menu.

#include <array>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "game/match/ludo_board.h"
#include "platform/engine.h"
#include "platform/room.h"

namespace zx {

class PlayerObject;
class PlayerAvatarController;
class UpdatePlayerTimer;
class GameFinishWindowController;
class LudoGameController;
class GameDiceController;

class GameGUIController : public Component, public RoomListener {
 public:
  // --- set in the layout
  SoundRef myTurnSource, oppoTurnSource, WinSound;
  std::array<std::array<SceneObject*, 4>, 4> PlayersPawns{};
  std::array<SceneObject*, 4> PlayersDices{}, HomeLockObjects{}, Players{}, PlayersTimers{};
  std::array<SceneObject*, 4> PlayersChatBubbles{}, PlayersChatBubblesText{}, PlayersChatBubblesImage{};
  std::array<Button*, 4> PlayersAvatarsButton{};
  SceneObject* ludoBoard = nullptr;
  std::array<Image*, 4> diceBackgrounds{};
  std::array<std::vector<Image*>, 4> playersPawnsColors, playersPawnsMultiple, playersPawns;
  Color colorRed = Color::rgb(0xFA0C0C), colorBlue = Color::rgb(0x0056FF), colorYellow = Color::rgb(0xFFA300),
        colorGreen = Color::rgb(0x08AE1E);
  SceneObject *ScreenShotController = nullptr, *invitiationDialog = nullptr, *addedFriendWindow = nullptr,
              *PlayerInfoWindow = nullptr, *ChatWindow = nullptr, *ChatButton = nullptr;
  bool SecondPlayerOnDiagonal = true;
  SceneObject *TIPButtonObject = nullptr, *TIPObject = nullptr, *firstPrizeObject = nullptr,
              *SecondPrizeObject = nullptr;
  Text *firstPrizeText = nullptr, *secondPrizeText = nullptr;
  GameFinishWindowController* GameFinishWindow = nullptr;
  LudoGameController* ludo = nullptr;

  // --- state
  bool AllPlayersReady = false;
  std::vector<std::string> PlayersIDs;
  std::array<PlayerAvatarController*, 4> ActivePlayers{};  // by screen seat
  std::vector<PictureRef> avatars;
  std::vector<std::string> names;
  std::vector<std::shared_ptr<PlayerObject>> playerObjects;
  int myIndex = 0;
  std::string myId;
  int currentPlayerIndex = 0;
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
  void AddFriendButtonClick();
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
  int seatOfPlayer(int playerIndex) const { return seatOfPlayer_[playerIndex]; }
  int playerOfSeat(int seat) const { return playerOfSeat_[seat]; }
  PlayerAvatarController* avatarOf(int playerIndex) const;
  UpdatePlayerTimer* timerOf(int playerIndex) const;
  GameDiceController* diceOf(int playerIndex) const;
  bool isLocal(int playerIndex) const { return playerIndex == myIndex; }
  bool matchOver() const { return FinishWindowActive; }

  // The board after every turn start, in order: devices of one room must agree.
  std::vector<uint64_t> turnHashes;
  uint64_t boardHash() const;

  // The board came to rest (a move or a throw ended): held events may apply now.
  void onSettled();
  // Raises an event to the room unless this is a match without one.
  void raise(uint8_t code, const EventContent& content);

  // RoomListener
  void onEvent(uint8_t code, const EventContent& content, int senderActor) override;
  void onMemberLeft(const RoomMember& member) override;

  void onCreate() override;
  void onStart() override;
  void onDestroy() override;

 private:
  struct HeldEvent {
    uint8_t code;
    EventContent content;
    int player;  // the sender's player index
  };
  void buildSeats();
  void seatPlayers();
  void applyColours();
  void chargeStake();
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
  void payOut(int place);

  // Events: checked at arrival, applied in arrival order once this device has reached them.
  void receiveTurnEvent(uint8_t code, const EventContent& content, int sender);
  bool applyTurnEvent(const HeldEvent& e);
  bool canStillReach(int player) const;
  void drainHeld();
  void applyDueDepartures();
  int playerOfActor(int actor) const;
  std::string nameOfActor(int actor) const;
  RoomClient* room() const;

  std::array<int, 4> seatOfPlayer_{0, 1, 2, 3};
  std::array<int, 4> playerOfSeat_{-1, -1, -1, -1};
  std::deque<HeldEvent> held_;
  std::vector<bool> departing_;  // left the room; takes effect at their turn
  std::vector<int> lastRoll_;    // the last die value each player showed, for PawnMove checks
  std::vector<int> sixesInARow_; // in the current turn of each player
  bool draining_ = false;
  CallHandle readyPoll_;
  bool listening_ = false;
};

}  // namespace zx
