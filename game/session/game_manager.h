#pragma once
// The session: everything that must outlive a change of screen. Who the player is, the table
// they chose, the roster of the room being filled, the match flags and bot schedule, and
// references to long-lived screen objects that other screens call into.
//
// One per device (GameManager::Instance()), created on first use and kept until the device goes.
// All fields are public and are read and written directly by the screens, on the main thread.

#include <memory>
#include <string>
#include <vector>

#include "game/config/enums.h"
#include "game/session/imini_game.h"
#include "game/session/my_player_data.h"
#include "game/session/player_object.h"
#include "platform/engine.h"
#include "platform/room.h"

namespace zx {

class GameManager {
 public:
  static GameManager& Instance();

  // Back to the start of a room: roster, readiness and per-match flags. Identity, table choice,
  // roomOwner, playerObjects and the screen references are kept.
  void resetAllData();
  void resetTurnVariables();

  // --- Identity and profile ------------------------------------------------------------------
  MyPlayerData myPlayerData;
  std::string nameMy;
  PictureRef avatarMy;
  std::string avatarMyUrl;
  PictureRef facebookAvatar;  // used as avatarMy when the profile's avatar index is "fb"
  std::string facebookIDMy;
  bool logged = false;  // the start-up login ran in this session
  bool LinkFbAccount = false;
  std::vector<std::string> friendsIDForStatus;
  std::vector<std::vector<std::string>> friendsStatuses;  // [friend id, status as decimal text]
  bool inviteFriendActivated = false;

  // --- Table choice --------------------------------------------------------------------------
  MyGameType type = MyGameType::TwoPlayer;
  MyGameMode mode = MyGameMode::Classic;
  int payoutCoins = 15000000;
  int requiredPlayers = 4;
  int tableNumber = 0;
  std::string privateRoomID;
  bool JoinedByID = false;
  std::string challengedFriendID;
  std::string invitationID;
  bool offlineMode = false;             // against bots on this device, no room
  std::string GameScene = "GameScene";  // the match screen's name
  bool gameSceneStarted = false;
  // What the menu tells the player when it opens next (a table that could not start).
  std::string menuMessage;
  // Back into a running match: the server's account of it (the MatchRestored text) for the
  // match screen to take over when it starts, and whether this match was rejoined.
  std::string matchRestore;
  bool rejoined = false;
  // What the room said between that account and the match screen taking it over (the screen
  // loads a frame later): events, and members who left (`left` set, `member` named).
  struct HeldRoomEvent {
    uint8_t code = 0;
    EventContent content;
    int senderActor = 0;
    bool left = false;
    RoomMember member;
  };
  std::vector<HeldRoomEvent> eventsSinceRestore;

  // --- Room roster ---------------------------------------------------------------------------
  bool roomOwner = false;
  int currentPlayersCount = 0;
  int readyPlayersCount = 1;
  int firstPlayerInGame = 0;
  // Entry k describes the k-th opponent seat; always three entries.
  std::vector<std::string> opponentsNames = emptyOpponents<std::string>();
  std::vector<PictureRef> opponentsAvatars = emptyOpponents<PictureRef>();
  std::vector<std::string> opponentsIDs = emptyOpponents<std::string>();  // bots contain "_BOT"
  std::string nameOpponent;
  PictureRef avatarOpponent;
  bool opponentDisconnected = false;
  bool playerDisconnected = false;

  // --- Match ---------------------------------------------------------------------------------
  // Seats in seat order, built by the match screen; shared so that a pending profile fetch or
  // currentPlayer never outlives its seat unnoticed.
  std::vector<std::shared_ptr<PlayerObject>> playerObjects;
  std::shared_ptr<PlayerObject> currentPlayer;
  int myPlayerIndex = 0;
  bool needToKillOpponentToEnterHome = false;
  bool diceShot = false;
  bool isMyTurn = false;
  float playerTime = 20.0f;
  bool stopTimer = false;
  std::vector<int> botDiceValues;
  std::vector<float> botDelays;
  // Set by the match controller while it lives; it clears the pointer when it goes.
  IMiniGame* miniGame = nullptr;

  // Leftovers of a table game that are still read with these values.
  bool iWon = false;
  bool iDraw = false;

  // --- Long-lived screen objects -------------------------------------------------------------
  // Each is set by the screen that creates the object and turns null when the object is
  // destroyed. A controller is reached on its object: controllerOf<OnlineManager>(onlineManager).
  // The chat service client is not kept here: it is the device's service like the backend.
  Ref<SceneObject> initMenuScript;
  Ref<SceneObject> tablesCanvas;
  Ref<SceneObject> facebookFriendsMenu;
  Ref<SceneObject> facebookManager;
  Ref<SceneObject> matchPlayerObject;
  Ref<SceneObject> backButtonMatchPlayers;
  Ref<SceneObject> MatchPlayersCanvas;
  Ref<SceneObject> reconnectingWindow;
  Ref<SceneObject> FacebookLinkButton;
  Ref<SceneObject> myAvatarObject;
  Ref<SceneObject> myNameObject;
  Ref<SceneObject> dialog;
  Ref<SceneObject> invitationDialog;
  Ref<SceneObject> friendButtonMenu;
  Ref<SceneObject> smallMenu;
  Ref<SceneObject> onlineManager;
  Ref<SceneObject> coinsTextMenu;
  Ref<SceneObject> coinsTextShop;
  Ref<SceneObject> controlAvatars;
  Ref<SceneObject> connectionLost;

 private:
  template <class T>
  static std::vector<T> emptyOpponents() {
    return std::vector<T>(3);
  }
};

// The controller of type T on a referenced object; null when the object or controller is gone.
template <class T>
T* controllerOf(const Ref<SceneObject>& ref) {
  SceneObject* object = ref.get();
  return object ? object->get<T>() : nullptr;
}

}  // namespace zx
