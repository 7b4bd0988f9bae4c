#pragma once
// The pass-and-play board's controller: set-up, the die and the turn cycle, pawn moves, captures,
// finishing, the game-over and leave dialogs. The board layout fills the public references; the
// buttons call the public operations. Rules themselves live in offline_rules.h.

#include <array>
#include <string>
#include <vector>

#include "game/offline/offline_rules.h"
#include "game/offline/pawn_names.h"
#include "platform/engine.h"

namespace zx::art::motion {
class SparkBurst;
}

namespace zx::offline {

class GameScript : public Component {
 public:
  // Pawns move at this many board units per second.
  static constexpr float kPawnSpeed = 125.f;
  static constexpr float kChooseDelay = 0.8f;    // from the roll to the choice (or the pass)
  static constexpr float kGameOverDelay = 1.5f;  // from the end to the game-over dialog
  static constexpr float kLeavePause = 3.f;      // the pause before leaving, every N-th game
  static constexpr int kFallbackPlayers = 4;     // when the board opens with no count chosen

  // --- Board state and layout references --------------------------------------------------
  int totalBlueInHouse = 0, totalRedInHouse = 0, totalGreenInHouse = 0, totalYellowInHouse = 0;
  SceneObject *frameRed = nullptr, *frameGreen = nullptr, *frameBlue = nullptr,
              *frameYellow = nullptr;
  // The per-pawn families (redPlayerI_Border ... yellowPlayerIV_Border and so on), one array each,
  // indexed by pawnIndex(colour, numeral): red I..IV, green I..IV, blue I..IV, yellow I..IV.
  std::array<SceneObject*, kPawns> playerBorders{};  // highlight shown while the pawn may be chosen
  std::array<Vec2, kPawns> playerPositions{};        // yard positions, taken when the board opens
  std::array<Button*, kPawns> playerButtons{};       // the pawns as buttons
  SceneObject *blueScreen = nullptr, *greenScreen = nullptr, *redScreen = nullptr,
              *yellowScreen = nullptr;
  Text *blueRankText = nullptr, *greenRankText = nullptr, *redRankText = nullptr,
       *yellowRankText = nullptr;
  Turn playerTurn = Turn::Red;
  SceneObject* diceRoll = nullptr;
  Button* DiceRollButton = nullptr;
  SceneObject *redDiceRollPos = nullptr, *greenDiceRollPos = nullptr, *blueDiceRollPos = nullptr,
              *yellowDiceRollPos = nullptr;
  std::string currentPlayer = "none";
  std::string currentPlayerName = "none";
  std::array<SceneObject*, kPawns> players{};  // the pawns
  std::array<int, kPawns> playerSteps{};       // step counters
  int selectDiceNumAnimation = 0;
  std::array<SceneObject*, 6>
      diceRollAnimations{};  // dice1_Roll_Animation ... dice6_Roll_Animation
  // The per-pawn and per-face names, aliases of the arrays above: redPlayerI_Border,
  // redPlayerI_Pos, RedPlayerI_Button, redPlayerI, redPlayerI_Steps ... and dice1_Roll_Animation
  // ... dice6_Roll_Animation.
#define ZX_PAWN_FIELDS(colour, Colour, numeral, pawn)                   \
  SceneObject*& colour##Player##numeral##_Border = playerBorders[pawn]; \
  Vec2& colour##Player##numeral##_Pos = playerPositions[pawn];          \
  Button*& Colour##Player##numeral##_Button = playerButtons[pawn];      \
  SceneObject*& colour##Player##numeral = players[pawn];                \
  int& colour##Player##numeral##_Steps = playerSteps[pawn];
  ZX_OFFLINE_PAWNS(ZX_PAWN_FIELDS)
#undef ZX_PAWN_FIELDS
#define ZX_DICE_FIELD(face) \
  SceneObject*& dice##face##_Roll_Animation = diceRollAnimations[face - 1];
  ZX_OFFLINE_DICE_FACES(ZX_DICE_FIELD)
#undef ZX_DICE_FIELD
  std::vector<SceneObject*> redMovementBlocks, greenMovementBlocks, yellowMovementBlocks,
      blueMovementBlocks;
  Random* randomNo = nullptr;  // the device's seeded source
  SceneObject* confirmScreen = nullptr;
  SceneObject* gameCompletedScreen = nullptr;
  int gameplayed = 0;
  int gamecompleted = 0;
  int numberofgameTOshowad = 3;
  CallHandle startAd;

  // --- What the players see besides the rules' objects: whose turn it is, short notices, the
  // count of pawns sharing a square, a captured pawn's way home, the places at the end, a
  // finished colour's sparks. None of it changes or delays the game.
  Text* turnBanner = nullptr;
  SceneObject* noticeObject = nullptr;
  Text* noticeText = nullptr;
  Text* placesText = nullptr;  // above the game-over dialog
  std::array<SceneObject*, kPawns> countBadges{};
  std::array<Text*, kPawns> countTexts{};
  std::array<SceneObject*, kPawns> flightGhosts{};  // stand-ins that fly a captured pawn home
  art::motion::SparkBurst* celebration = nullptr;
  static constexpr float kNoticeSeconds = 2.2f;
  static constexpr float kFlightSeconds = 0.45f;
  std::vector<Turn> finishOrder;  // colours in the order their fourth pawn came home
  const std::string& lastNotice() const { return lastNotice_; }
  static std::string colourName(Turn colour);  // "Red", "Green", ... as the texts write them

  // --- Bound to the board's buttons --------------------------------------------------------
  void DiceRoll();
  // The move handlers redPlayerI_UI ... yellowPlayerIV_UI, one per pawn button.
#define ZX_PAWN_HANDLER(colour, Colour, numeral, pawn) \
  void colour##Player##numeral##_UI() { movePawn(pawn); }
  ZX_OFFLINE_PAWNS(ZX_PAWN_HANDLER)
#undef ZX_PAWN_HANDLER
  void ExitMethod();
  void yesMethod();
  void noMethod();
  void yesGameCompleted();
  void noGameCompleted();

  // --- Turn cycle and routines ---------------------------------------------------------------
  void InitializeDice();         // a turn starts: every movement's completion and every pass
  void PlayersNotInitialized();  // started by the roll: after the wait, offer pawns or pass
  void GameCompletedRoutine();   // started when the game ends: the game-over dialog, later
  CallHandle Adstarted();        // the leaving routine; the handle is for startAd
  void LoadMainMenu();

  // --- Lookups over the per-colour fields ----------------------------------------------------
  int playerCount() const;  // MainMenuScript::howManyPlayers
  int& totalInHouse(Turn colour);
  SceneObject* frameOf(Turn colour) const;
  SceneObject* screenOf(Turn colour) const;
  SceneObject* diceAnchorOf(Turn colour) const;
  std::vector<SceneObject*>& movementBlocks(Turn colour);
  // The handler a pawn's button runs (redPlayerI_UI ... yellowPlayerIV_UI).
  using Handler = void (GameScript::*)();
  static Handler handlerOf(int pawn);

  // The board set-up. The layout runs it once it has built the board, so that the first frame
  // drawn (and the first tap) already finds the board set up; onStart runs it otherwise.
  void setUpBoard();

  void onCreate() override;
  void onStart() override;

 private:
  void movePawn(int pawn);
  void movementEnded(int pawn, SceneObject* destination);
  void offerPawnsOrPass();
  void presentTurn();
  void moveDieTo(Turn colour);
  void applyFinishingRules();
  void resolveCaptures();
  void showOverlay(Turn colour);
  void recordGamePlayed();
  void hideColourChoice(Turn colour);
  void leaveOnce();
  int choosePlayerCount();
  // game_script_show.cpp
  void showTurnBanner();
  void notify(const std::string& text, Turn colour);
  void refreshCountBadges(int moving = -1);
  void flyHome(int pawn, Vec2 from);
  void showPlaces();
  void celebrate(Turn colour);
  void rattle(SceneObject& die, const Animator::State* roll);

  bool setUp_ = false;
  bool leaving_ = false;
  std::vector<std::string_view> logged_;  // each finishing line is logged once a game
  std::string lastNotice_;
  CallHandle noticeHide_;
};

}  // namespace zx::offline
