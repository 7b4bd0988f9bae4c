// The pass-and-play board ("Ludo"): squares, paths, yards, pawns, the die, frames, finish
// overlays, dialogs and the sound bank, wired to GameScript.
//
// Pictures:
//   offline_background        the canvas behind the board
//   offline_board             the board's plate under the squares (312 x 312 board units)
//   offline_yard_red, offline_yard_green, offline_yard_blue, offline_yard_yellow
//   offline_home_centre       the middle of the board, under the four final home squares
//   square_track, square_star
//   square_red, square_green, square_blue, square_yellow          home stretch squares
//   square_home_red, square_home_green, square_home_blue, square_home_yellow  final home squares
//   pawn_red, pawn_green, pawn_blue, pawn_yellow
//   pawn_highlight            the ring round a pawn that may be chosen
//   offline_frame_red, offline_frame_green, offline_frame_blue, offline_frame_yellow  turn frames
//   offline_finish_red, offline_finish_green, offline_finish_blue, offline_finish_yellow  finish
//   overlays dice_idle                 the die between turns dice_roll_1, dice_roll_2, dice_roll_3
//   the tumbling frames of every face animation dice_face_1 .. dice_face_6              the last
//   frame of each face animation button_exit, dialog_dim, dialog_panel, button_yes, button_no
//   count_badge, banner_plate, notice_plate, spark_gold .. spark_green
// Sounds: button, capture, dice_roll, win, safe_house, pawn_step
#include <array>
#include <cctype>

#include "game/config/animation_speed.h"
#include "game/offline/game_script.h"
#include "game/offline/pawn_tracker.h"
#include "game/menu/back_key_actions.h"
#include "game/scenes/art/art.h"
#include "game/scenes/art/motion.h"
#include "game/scenes/art/ring_pulse.h"
#include "game/scenes/offline_board_geometry.h"
#include "game/scenes/offline_widgets.h"
#include "game/scenes/screens.h"

namespace zx::scenes {

namespace {

using namespace offline_board;
using offline::GameScript;
using offline::kAllColours;
using offline::kPawnsPerColour;
using offline::pawnIndex;

constexpr Vec2 kCanvas{1080, 1920};
constexpr float kDialogWidth = 860;
constexpr float kRollLength = 0.6f;
constexpr std::array<const char*, 4> kNumerals = {"I", "II", "III", "IV"};

std::string lower(std::string s) {
  for (auto& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return s;
}

Vec2 cells(float n) { return {n * kCell, n * kCell}; }

SceneObject& square(SceneObject& board, std::string name, std::string_view art, Cell cell) {
  auto& object = offline_ui::picture(board, std::move(name), art, centreOf(cell), cells(1));
  object.setTag(offline::kSquareTag);
  object.add<TriggerArea2D>().size = cells(1);
  return object;
}

// The 52 track squares are built once and shared by the four path lists.
std::array<SceneObject*, kTrackSquares> buildTrack(SceneObject& board) {
  std::array<SceneObject*, kTrackSquares> track{};
  for (int i = 0; i < kTrackSquares; ++i)
    track[i] = &square(board, trackSquareName(i), isStar(i) ? "square_star" : "square_track",
                       trackCells()[i]);
  return track;
}

std::vector<SceneObject*> buildPath(SceneObject& board, Turn colour,
                                    const std::array<SceneObject*, kTrackSquares>& track) {
  std::vector<SceneObject*> path;
  path.reserve(kPathLength);
  for (int e = 0; e < 51; ++e) path.push_back(track[trackIndexOfEntry(colour, e)]);
  const auto stretch = stretchCells(colour);
  const std::string word = lower(colourWord(colour));
  for (int k = 0; k <= kStretchSquares; ++k) {
    const std::string art = k < kStretchSquares ? "square_" + word : "square_home_" + word;
    path.push_back(&square(board, stretchSquareName(colour, k), art, stretch[k]));
  }
  return path;
}

void buildPaths(SceneObject& board, GameScript& game) {
  offline_ui::picture(board, "HomeCentre", "offline_home_centre", centreOf({7, 7}), cells(3));
  const auto track = buildTrack(board);
  for (Turn c : kAllColours) game.movementBlocks(c) = buildPath(board, c, track);
}

void buildYards(SceneObject& board, GameScript& game) {
  for (Turn c : kAllColours) {
    const std::string word = colourWord(c), art = lower(word);
    offline_ui::picture(board, word + "Yard", "offline_yard_" + art, centreOf(yardCentre(c)),
                        cells(6));
    auto& frame = offline_ui::picture(board, "Frame" + word, "offline_frame_" + art,
                                      centreOf(yardCentre(c)), cells(6.4f));
    frame.setActive(false);
    (c == Turn::Red     ? game.frameRed
     : c == Turn::Green ? game.frameGreen
     : c == Turn::Blue  ? game.frameBlue
                        : game.frameYellow) = &frame;
  }
}

void buildPawns(SceneObject& board, GameScript& game) {
  const float motion = animationAmount(currentDevice().prefs());
  Ref<GameScript> script = &game;
  for (Turn c : kAllColours) {
    const std::string word = colourWord(c);
    const auto spots = yardSpots(c);
    for (int n = 0; n < kPawnsPerColour; ++n) {
      const int p = pawnIndex(c, n);
      const std::string name = word + "Player" + kNumerals[n];
      auto& pawn =
          offline_ui::picture(board, name, "pawn_" + lower(word), centreOf(spots[n]), cells(0.9f));
      pawn.add<TriggerArea2D>().size = cells(0.3f);
      offline::addPawnTracker(pawn, p);
      auto& button = pawn.add<Button>();
      button.interactable = false;
      const auto handler = GameScript::handlerOf(p);
      button.addClickHandler([script, handler] {
        if (script) (script.get()->*handler)();
      });
      auto& border =
          offline_ui::picture(pawn, name + "_Border", "pawn_highlight", {0, 0}, cells(1.7f));
      border.setAsFirstSibling();
      auto& pulse = border.add<art::motion::RingPulse>();
      pulse.glow = border.get<Image>();
      pulse.amount = motion;
      // Under the pawn's own picture's box, so the badge is tapped as the pawn.
      auto& badge = offline_ui::picture(pawn, name + "_Count", "count_badge",
                                        {kCell * 0.32f, kCell * 0.34f}, cells(0.42f));
      game.countTexts[p] =
          &offline_ui::label(badge, "Text", "", {0, 0}, cells(0.36f), kCell * 0.3f);
      game.countTexts[p]->bold = true;
      badge.setActive(false);
      game.countBadges[p] = &badge;
      auto& ghost = offline_ui::picture(board, name + "_Flight", "pawn_" + lower(word),
                                        centreOf(spots[n]), cells(0.9f));
      ghost.setActive(false);
      game.flightGhosts[p] = &ghost;
      game.players[p] = &pawn;
      game.playerButtons[p] = &button;
      game.playerBorders[p] = &border;
    }
  }
}

void buildDie(SceneObject& board, GameScript& game) {
  for (Turn c : kAllColours) {
    auto& anchor = board.createChild(colourWord(c) + "DiceRollPos");
    anchor.setPosition(centreOf(diceAnchor(c)));
    (c == Turn::Red     ? game.redDiceRollPos
     : c == Turn::Green ? game.greenDiceRollPos
     : c == Turn::Blue  ? game.blueDiceRollPos
                        : game.yellowDiceRollPos) = &anchor;
  }
  Ref<GameScript> script = &game;
  // Red plays first with two and four players, so the die starts at red's anchor.
  auto& dieButton = offline_ui::button(board, "DiceRoll", "dice_idle", "",
                                       centreOf(diceAnchor(Turn::Red)), cells(2), [script] {
                                         if (script) script->DiceRoll();
                                       });
  game.diceRoll = &dieButton.object();
  game.DiceRollButton = &dieButton;
  for (int face = 1; face <= 6; ++face) {
    const std::string faceArt = "dice_face_" + std::to_string(face);
    auto& animation =
        offline_ui::picture(dieButton.object(), "Dice" + std::to_string(face) + "_Roll_Animation",
                            faceArt, {0, 0}, cells(2));
    Animator::State roll{"Roll", kRollLength, {}, false};
    for (const char* frame : {"dice_roll_1", "dice_roll_2", "dice_roll_3"})
      roll.frames.push_back(art::picture(frame));
    roll.frames.push_back(art::picture(faceArt));
    animation.add<Animator>().addState(std::move(roll));
    game.diceRollAnimations[face - 1] = &animation;
  }
}

void buildOverlays(SceneObject& board, GameScript& game) {
  for (Turn c : kAllColours) {
    const std::string word = colourWord(c);
    auto& overlay = offline_ui::picture(board, word + "Screen", "offline_finish_" + lower(word),
                                        centreOf(yardCentre(c)), cells(6));
    auto& rank = offline_ui::label(overlay, word + "RankText", "FINISHED", {0, 0}, cells(5), kCell);
    rank.bold = true;
    switch (c) {
      case Turn::Red:
        game.redScreen = &overlay, game.redRankText = &rank;
        break;
      case Turn::Green:
        game.greenScreen = &overlay, game.greenRankText = &rank;
        break;
      case Turn::Blue:
        game.blueScreen = &overlay, game.blueRankText = &rank;
        break;
      default:
        game.yellowScreen = &overlay, game.yellowRankText = &rank;
        break;
    }
  }
}

// Whose turn it is above the board, notices below it: between the dice anchors, so they cover
// nothing a player taps.
void buildNotices(SceneObject& canvas, GameScript& game) {
  auto& banner = offline_ui::picture(canvas, "TurnBanner", "banner_plate", {0, 666}, {440, 96});
  game.turnBanner = &offline_ui::label(banner, "Text", "", {0, 0}, {410, 80}, 44);
  game.turnBanner->bold = true;
  auto& notice = offline_ui::picture(canvas, "Notice", "notice_plate", {0, -666}, {440, 96});
  game.noticeText = &offline_ui::label(notice, "Text", "", {0, 0}, {410, 84}, 30);
  notice.setActive(false);
  game.noticeObject = &notice;
}

void buildCelebration(SceneObject& board, GameScript& game) {
  auto& burst = board.createChild("Celebration");
  auto& sparks = burst.add<art::motion::SparkBurst>();
  for (const char* name : {"spark_gold", "spark_red", "spark_blue", "spark_green"})
    sparks.sparks.push_back(art::picture(name));
  sparks.radius = 200;  // in the burst's own units, drawn at a third of the board's scale
  burst.setScale({0.35f, 0.35f});
  burst.setActive(false);
  game.celebration = &sparks;
}

// `yesLeaves`: YES is the way out of the game, drawn as the warning choice.
SceneObject& dialog(SceneObject& canvas, std::string name, std::string question,
                    std::function<void()> yes, std::function<void()> no, bool yesLeaves) {
  auto& root = offline_ui::picture(canvas, std::move(name), "dialog_dim", {0, 0}, kCanvas);
  auto& panel = offline_ui::picture(root, "Panel", "dialog_panel", {0, 0}, {kDialogWidth, 560});
  offline_ui::label(panel, "Question", std::move(question), {0, 110}, {kDialogWidth - 80, 220}, 64);
  offline_ui::button(panel, "YesButton", yesLeaves ? "button_no" : "button_yes", "YES",
                     {-200, -160}, {320, 130}, std::move(yes));
  offline_ui::button(panel, "NoButton", yesLeaves ? "button_yes" : "button_no", "NO", {200, -160},
                     {320, 130}, std::move(no));
  root.setActive(false);
  return root;
}

void buildDialogs(SceneObject& canvas, GameScript& game) {
  Ref<GameScript> s = &game;
  auto call = [s](void (GameScript::*op)()) {
    return [s, op] {
      if (s) (s.get()->*op)();
    };
  };
  offline_ui::button(canvas, "ExitButton", "button_exit", "", {-440, 860}, {140, 140},
                     call(&GameScript::ExitMethod));
  game.confirmScreen = &dialog(canvas, "ConfirmScreen", "Do you want to leave the game?",
                               call(&GameScript::yesMethod), call(&GameScript::noMethod), true);
  // The back key asks the same question as the exit button.
  auto& back = canvas.add<menu::AskBeforeLeaving>();
  back.question = game.confirmScreen;
  back.ask = call(&GameScript::ExitMethod);
  game.gameCompletedScreen =
      &dialog(canvas, "GameCompletedScreen", "Game over!\nPlay again?",
              call(&GameScript::yesGameCompleted), call(&GameScript::noGameCompleted), false);
  // The back key on the game-over question leaves, as NO does.
  menu::pressOnBack(*game.gameCompletedScreen, {"NoButton"});
  // Who won and the places, above the question.
  auto& places = offline_ui::picture(*game.gameCompletedScreen, "Places", "dialog_panel", {0, 560},
                                     {kDialogWidth, 420});
  game.placesText = &offline_ui::label(places, "Text", "", {0, 0}, {kDialogWidth - 80, 360}, 56);
}

}  // namespace

void buildLudoScreen(Device& device) {
  auto& canvas = device.scene().create("LudoCanvas");
  canvas.setSize(kCanvas);
  canvas.add<Image>().picture = art::picture("offline_background");
  offline_ui::addSoundBank(device, &canvas);

  auto& board = offline_ui::picture(canvas, "Board", "offline_board", {0, 0}, cells(kGrid));
  board.setScale({kBoardScale, kBoardScale});
  auto& game = canvas.createChild("GameController").add<GameScript>();
  game.numberofgameTOshowad = 3;

  buildPaths(board, game);
  buildYards(board, game);
  buildPawns(board, game);
  buildOverlays(board, game);
  buildDie(board, game);
  buildCelebration(board, game);
  buildNotices(canvas, game);
  buildDialogs(canvas, game);
  game.setUpBoard();
}

}  // namespace zx::scenes
