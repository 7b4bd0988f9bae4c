// The "GameScene" layout: board, seats, dice, timers, avatars, results window, chat bubbles.
//
// Pictures used (zx::art::picture):
//   "board"                      the cross-shaped board, yellow seat bottom-left, then green,
//                                red, blue clockwise
//   "pawn", "pawn_top", "pawn_joint", "pawn_highlight"
//                                pawn base, its top, the double pawn of a joint, the ring
//   "home_lock"                  the lock over a seat's home column
//   "dice_1" .. "dice_6"         die faces; "dice_roll_1" .. "dice_roll_4" the rolling frames
//   "dice_background", "dice_shadow", "dice_arrow"
//   "timer_ring"                 the turn ring (radial fill)
//   "avatar_frame", "avatar_default", "left_room", "crown", "place_1" .. "place_4"
//   "chat_bubble", "button", "tip_panel", "info_window"
//   "results_window", "results_row", "results_highlight", "prize_badge", "dialog_dim"
//   "mark_red", "mark_green", "mark_blue", "mark_yellow"  the colour letters on pawns and yards
//   "count_badge", "banner_plate", "notice_plate", "spark_gold" .. "spark_green"
// Sounds used (zx::art::sound): "dice", "step", "capture", "home", "win", "turn",
//   "opponent_turn", "warning", "player_left"
#include <string>

#include "game/config/animation_speed.h"
#include "game/match/add_friend_controller.h"
#include "game/match/game_dice_controller.h"
#include "game/match/game_finish_window_controller.h"
#include "game/match/game_gui_controller.h"
#include "game/match/ludo_game_controller.h"
#include "game/match/ludo_path_object_controller.h"
#include "game/match/ludo_pawn_controller.h"
#include "game/match/match_notices.h"
#include "game/match/player_avatar_controller.h"
#include "game/match/update_player_timer.h"
#include "game/menu/back_key_actions.h"
#include "game/scenes/art/art.h"
#include "game/scenes/art/motion.h"
#include "game/scenes/art/ring_pulse.h"
#include "game/scenes/economy_windows.h"
#include "game/scenes/match_board_layout.h"
#include "game/scenes/match_menu_windows.h"
#include "game/scenes/screens.h"

namespace zx::scenes {

namespace {
using art::picture;
using art::sound;

SceneObject& node(SceneObject& parent, std::string name, Vec2 pos, Vec2 size) {
  SceneObject& o = parent.createChild(std::move(name));
  o.setPosition(pos);
  o.setSize(size);
  return o;
}
Image& image(SceneObject& o, std::string_view pic) {
  Image& img = o.add<Image>();
  img.picture = picture(pic);
  return img;
}
Text& text(SceneObject& o, std::string value, float fontSize = 36) {
  Text& t = o.add<Text>();
  t.text = std::move(value);
  t.fontSize = fontSize;
  return t;
}

// Screen seats: 0 bottom-left, 1 top-left, 2 top-right, 3 bottom-right.
Vec2 seatCorner(int s) {
  const float x = (s == 0 || s == 1) ? -330.f : 330.f;
  const float y = (s == 0 || s == 3) ? -620.f : 620.f;
  return {x, y};
}

struct Screen {
  Device& device;
  SceneObject& canvas;
  GameGUIController& gui;
  LudoGameController& ludo;
};

void buildSquares(Screen& sc, SceneObject& space) {
  const auto& topology = rules::standardTopology();
  for (int id = 0; id < rules::kSquareCount; ++id) {
    // Invisible markers: the board picture shows the squares.
    SceneObject& sq =
        node(space, "Square" + std::to_string(id), squareCentre(id), {kSquareSize, kSquareSize});
    auto& c = sq.add<LudoPathObjectController>();
    c.squareId = id;
    c.isProtectedPlace = topology.isProtectedPlace[id];
    sc.ludo.squares.push_back(&c);
  }
}

void buildPawns(Screen& sc, SceneObject& space, int s, GameDiceController& dice) {
  const float motion = animationAmount(sc.device.prefs());
  for (int k = 0; k < 4; ++k) {
    SceneObject& pawn =
        node(space, "Pawn" + std::to_string(s) + std::to_string(k), yardPlace(s, k), {50, 50});
    sc.gui.playersPawns[s].push_back(&image(pawn, "pawn"));
    pawn.add<Button>();
    SceneObject& top = node(pawn, "Top", {0, 8}, {44, 44});
    sc.gui.playersPawnsColors[s].push_back(&image(top, "pawn_top"));
    SceneObject& multi = node(pawn, "TopMultiple", {0, 8}, {50, 50});
    sc.gui.playersPawnsMultiple[s].push_back(&image(multi, "pawn_joint"));
    multi.setActive(false);
    // The colour's letter rides on the pawn's body, untinted, above both pictures of the top.
    SceneObject& mark = node(pawn, "Mark", {0, 4}, {26, 26});
    sc.gui.playersPawnsMarks[s].push_back(&image(mark, "mark_yellow"));
    SceneObject& ring = node(pawn, "Highlight", {0, 0}, {100, 100});
    auto& pulse = ring.add<art::motion::RingPulse>();
    pulse.glow = &image(ring, "pawn_highlight");
    pulse.amount = motion;
    ring.setActive(false);
    SceneObject& badge = node(pawn, "Count", {19, 22}, {28, 28});
    image(badge, "count_badge");
    Text& count = text(node(badge, "Text", {0, 0}, {24, 24}), "", 20);
    count.bold = true;
    badge.setActive(false);
    auto& pc = pawn.add<LudoPawnController>();
    pc.countBadge = &badge;
    pc.countText = &count;
    pc.seat = s;
    pc.index = k;
    pc.pawnTop = &top;
    pc.pawnTopMultiple = &multi;
    pc.highlight = &ring;
    pc.dice = &dice.object();
    pc.ludoController = &sc.ludo;
    pc.killedPawnSound = sound("capture");
    pc.inHomeSound = sound("home");
    pc.sound = {sound("step")};
    sc.ludo.Pawns[s][k] = &pc;
    sc.gui.PlayersPawns[s][k] = &pawn;
  }
}

GameDiceController& buildDice(Screen& sc, int s) {
  const Vec2 corner = seatCorner(s);
  SceneObject& d = node(sc.canvas, "Dice" + std::to_string(s),
                        {corner.x + (s < 2 ? 190.f : -190.f), corner.y}, {120, 120});
  d.add<Button>();
  sc.gui.diceBackgrounds[s] = &image(node(d, "Background", {0, 0}, {120, 120}), "dice_background");
  SceneObject& value = node(d, "Value", {0, 0}, {90, 90});
  Image& face = image(value, "dice_6");
  SceneObject& roll = node(d, "Roll", {0, 0}, {90, 90});
  image(roll, "dice_roll_1");
  auto& anim = roll.add<Animator>();
  anim.addState({GameDiceController::RollState,
                 0.5f,
                 {picture("dice_roll_1"), picture("dice_roll_2"), picture("dice_roll_3"),
                  picture("dice_roll_4")}});
  roll.setActive(false);
  SceneObject& arrow = node(d, "Arrow", {0, 90}, {60, 60});
  image(arrow, "dice_arrow");
  arrow.setActive(false);
  SceneObject& shadow = node(d, "Shadow", {0, 0}, {120, 120});
  image(shadow, "dice_shadow");
  auto& dc = d.add<GameDiceController>();
  for (int v = 0; v < 6; ++v) dc.diceValueSprites[v] = picture("dice_" + std::to_string(v + 1));
  dc.arrowObject = &arrow;
  dc.diceValueObject = &face;
  dc.diceAnim = &anim;
  dc.isMyDice = s == 0;
  dc.controller = &sc.ludo;
  dc.player = s;
  dc.notInteractable = &shadow;
  dc.diceSound = sound("dice");
  auto& hook = roll.add<DiceController2>();
  hook.mainDice = &dc;
  sc.ludo.dice[s] = &dc;
  sc.gui.PlayersDices[s] = &d;
  return dc;
}

void buildAvatar(Screen& sc, int s) {
  SceneObject& a = node(sc.canvas, "Player" + std::to_string(s), seatCorner(s), {160, 160});
  auto& av = a.add<PlayerAvatarController>();
  SceneObject& frame = node(a, "Frame", {0, 0}, {160, 160});
  image(frame, "avatar_frame");
  av.MainObject = &frame;
  av.Avatar = &image(node(frame, "Avatar", {0, 0}, {130, 130}), "avatar_default");
  av.Name = &text(node(a, "Name", {0, -110}, {260, 44}), "", 30);
  SceneObject& timer = node(a, "Timer", {0, 0}, {176, 176});
  Image& ring = image(timer, "timer_ring");
  ring.radialFill = true;
  auto& t = timer.add<UpdatePlayerTimer>();
  t.timer = &ring;
  t.timerObject = &timer;
  t.audioSources = {sound("warning")};
  t.GUIController = &sc.gui;
  t.myTimer = s == 0;
  timer.setActive(false);
  av.Timer = &timer;
  SceneObject& left = node(a, "LeftRoom", {0, 0}, {120, 120});
  image(left, "left_room");
  left.setActive(false);
  av.leftRoomObject = &left;
  // A computer player is marked on its picture, so nobody takes it for a person.
  SceneObject& botMark = node(a, "BotMark", {0, -62}, {96, 40});
  botMark.add<Image>().tint = Color::rgb(0x17204A);
  Text& botText = text(node(botMark, "Text", {0, 0}, {90, 36}), "BOT", 26);
  botText.bold = true;
  botText.color = Color::rgb(0xFFC531);
  botMark.setActive(false);
  av.BotMark = &botMark;
  SceneObject& crown = node(a, "Crown", {0, 100}, {80, 60});
  image(crown, "crown");
  crown.setActive(false);
  av.Crown = &crown;
  SceneObject& place = node(a, "Place", {60, 60}, {56, 56});
  av.Position = &image(place, "place_1");
  place.setActive(false);
  for (int p = 1; p <= 4; ++p) av.PositionSprites.push_back(picture("place_" + std::to_string(p)));
  av.PlayerLeftRoomAudio = sound("player_left");
  SceneObject& tap = node(a, "Button", {0, 0}, {160, 160});
  sc.gui.PlayersAvatarsButton[s] = &tap.add<Button>();
  SceneObject& bubble = node(a, "ChatBubble", {0, 150}, {260, 100});
  image(bubble, "chat_bubble");
  bubble.add<Animator>().addState({"MessageBubbleAnimation", 3.0f, {}});
  bubble.setActive(false);
  SceneObject& bubbleText = node(bubble, "Text", {0, 0}, {240, 80});
  text(bubbleText, "", 28);
  SceneObject& bubbleImage = node(bubble, "Image", {0, 0}, {80, 80});
  image(bubbleImage, "emoji_0");
  bubbleImage.setActive(false);
  sc.gui.Players[s] = &a;
  sc.gui.PlayersTimers[s] = &timer;
  sc.gui.PlayersChatBubbles[s] = &bubble;
  sc.gui.PlayersChatBubblesText[s] = &bubbleText;
  sc.gui.PlayersChatBubblesImage[s] = &bubbleImage;
}

// A letter in each yard, between its four pawns; it does not turn with the board picture.
void buildYardMarks(Screen& sc, SceneObject& space) {
  for (int s = 0; s < 4; ++s) {
    Vec2 centre;
    for (int k = 0; k < 4; ++k) centre = centre + yardPlace(s, k) * 0.25f;
    sc.gui.yardMarks[s] =
        &image(node(space, "YardMark" + std::to_string(s), centre, {56, 56}), "mark_yellow");
  }
}

// The turn banner in the strip above the board, the notices between the bottom seats and the
// chat button; both clear of the seats, dice and their arrows, so they cover nothing tapped.
void buildNotices(Screen& sc) {
  SceneObject& holder = node(sc.canvas, "Notices", {0, 0}, {0, 0});
  auto& notices = holder.add<MatchNotices>();
  SceneObject& banner = node(holder, "TurnBanner", {0, 505}, {390, 80});
  image(banner, "banner_plate");
  notices.bannerText = &text(node(banner, "Text", {0, 0}, {360, 64}), "", 34);
  notices.bannerText->bold = true;
  banner.setActive(false);
  notices.banner = &banner;
  SceneObject& notice = node(holder, "Notice", {0, -757}, {400, 84});
  image(notice, "notice_plate");
  notices.noticeText = &text(node(notice, "Text", {0, 0}, {372, 72}), "", 26);
  notice.setActive(false);
  notices.notice = &notice;
  sc.gui.notices = &notices;
}

// Sparks over a winner's seat; drawn over everything, the results window included.
void buildCelebration(Screen& sc) {
  SceneObject& burst = node(sc.canvas, "Celebration", {0, 0}, {0, 0});
  auto& sparks = burst.add<art::motion::SparkBurst>();
  for (const char* name : {"spark_gold", "spark_red", "spark_blue", "spark_green"})
    sparks.sparks.push_back(picture(name));
  burst.setActive(false);
  sc.gui.celebration = &sparks;
}

void buildHomeLocks(Screen& sc, SceneObject& space) {
  for (int s = 0; s < 4; ++s) {
    SceneObject& lock = node(space, "HomeLock" + std::to_string(s),
                             squareCentre(rules::kTrackSquares + s * 6 + 2), {60, 60});
    image(lock, "home_lock");
    lock.setActive(false);
    sc.gui.HomeLockObjects[s] = &lock;
  }
}

Button& button(SceneObject& parent, std::string name, Vec2 pos, Vec2 size, std::string label,
               std::function<void()> onClick) {
  SceneObject& o = node(parent, std::move(name), pos, size);
  image(o, "button");
  text(node(o, "Label", {0, 0}, size), std::move(label), 34);
  Button& b = o.add<Button>();
  b.addClickHandler(std::move(onClick));
  return b;
}

// The panel keeps clear of the seats (their frames start 540 from the centre) and everything on
// it keeps clear of its border.
constexpr Vec2 kResultsPanel{900, 1040};

void buildResults(Screen& sc) {
  SceneObject& holder = node(sc.canvas, "GameFinishWindow", {0, 0}, {1080, 1920});
  auto& fw = holder.add<GameFinishWindowController>();
  SceneObject& dim = node(holder, "Dim", {0, 0}, {1080, 1920});
  image(dim, "dialog_dim");
  dim.setActive(false);
  fw.dim = &dim;
  SceneObject& window = node(holder, "Window", {0, 0}, kResultsPanel);
  image(window, "results_window");
  window.setActive(false);
  fw.Window = &window;
  fw.title = &text(node(window, "Title", {0, 425}, {600, 80}), "Results", 52);
  fw.title->bold = true;
  fw.title->color = Color::rgb(0x3A2300);
  for (int r = 0; r < 4; ++r) {
    SceneObject& row = node(window, "Row" + std::to_string(r), {0, 280.f - r * 150.f}, {800, 140});
    image(row, "results_row");
    SceneObject& bg = node(row, "Highlight", {0, 0}, {800, 140});
    image(bg, "results_highlight");
    bg.setActive(false);
    fw.Backgrounds[r] = &bg;
    fw.AvatarsImage[r] = &image(node(row, "Avatar", {-300, 0}, {116, 116}), "avatar_default");
    fw.Names[r] = &text(node(row, "Name", {0, 0}, {400, 60}), "");
    SceneObject& place = node(row, "Place", {320, 0}, {80, 80});
    image(place, "place_" + std::to_string(r + 1));
    fw.placeIndicators[r] = &place;
    fw.AvatarsMain[r] = &row;
    row.setActive(false);
  }
  for (int k = 0; k < 2; ++k) {
    SceneObject& prize =
        node(window, "Prize" + std::to_string(k), {-200.f + 400.f * k, -330}, {320, 110});
    image(prize, "prize_badge");
    fw.PrizeMainObjects[k] = &prize;
    fw.prizeLabels[k] =
        &text(node(prize, "Label", {0, 28}, {200, 36}), k == 0 ? "1st prize" : "2nd prize", 24);
    fw.prizeText[k] = &text(node(prize, "Text", {0, -12}, {200, 56}), "", 38);
    fw.prizeText[k]->bold = true;
  }
  button(window, "ExitResults", {0, -445}, {400, 100}, "EXIT",
         [&gui = sc.gui] { gui.LeaveGame(true); });
  sc.gui.GameFinishWindow = &fw;
  // Once the results show, the back key leaves as their EXIT does.
  menu::pressOnBack(window, {"ExitResults"});
}

void buildControls(Screen& sc) {
  GameGUIController& gui = sc.gui;
  // Controls are at least 100 units each way: 50 pixels in the smallest window.
  button(sc.canvas, "ExitButton", {-440, 875}, {160, 100}, "EXIT",
         [&gui] { gui.LeaveGame(false); });
  SceneObject& tip = button(sc.canvas, "TIPButton", {440, 875}, {160, 100}, "TIP", [&gui] {
                       gui.TIPButton();
                     }).object();
  tip.setActive(false);
  gui.TIPButtonObject = &tip;
  SceneObject& tipPanel = node(sc.canvas, "TIPPanel", {0, 700}, {700, 200});
  image(tipPanel, "tip_panel");
  text(node(tipPanel, "Text", {0, 0}, {660, 180}),
       "You have finished: watch the others play or leave.", 30);
  tipPanel.setActive(false);
  gui.TIPObject = &tipPanel;
  Button& chat = button(sc.canvas, "ChatButton", {0, -875}, {200, 100}, "CHAT",
                        [&gui] { gui.ShowHideChatWindow(); });
  gui.ChatButton = &chat.object();
  buildChatWindow(sc.canvas, gui);
  gui.ChatWindow->add<menu::CloseOnBack>().close = [&gui] { gui.ShowHideChatWindow(); };
  button(sc.canvas, "ShareButton", {440, -875}, {160, 100}, "SHARE",
         [&gui] { gui.ShareScreenShot(); });
  // The player information window with its add-friend button; the notice that follows it.
  SceneObject& info = node(sc.canvas, "PlayerInfoWindow", {0, 0}, {700, 600});
  image(info, "info_window");
  image(node(info, "Avatar", {0, 150}, {160, 160}), "avatar_default");
  text(node(info, "Name", {0, 30}, {600, 60}), "");
  text(node(info, "Figures", {0, -50}, {600, 60}), "", 28);
  // The small menu of the tapped seat: the add-friend button hides for friends.
  auto& smallMenu = info.add<AddFriendController>();
  smallMenu.menuObject = &info;
  smallMenu.gui = &gui;
  SceneObject& addFriend =
      button(info, "AddFriend", {-150, -215}, {260, 100}, "ADD FRIEND", [&smallMenu] {
        smallMenu.AddFriend();
      }).object();
  button(info, "Close", {150, -215}, {260, 100}, "CLOSE", [&info] { info.setActive(false); });
  menu::pressOnBack(info, {"Close"});
  auto& check = info.add<CheckIfPlayerIsFriend>();
  check.AddFriendButton = &addFriend;
  check.mainObject = &info;
  info.setActive(false);
  gui.PlayerInfoWindow = &info;
  addPlayerInfoFigures(info, gui);
  addLeaveQuestion(sc.canvas, gui);
  // Below the information window's picture (its lower edge is 70 above the centre).
  SceneObject& added = node(sc.canvas, "AddedFriendWindow", {0, -80}, {600, 260});
  image(added, "info_window");
  // Room for two lines: a failed request says so and what to do.
  text(node(added, "Text", {0, 45}, {560, 120}), "Friend request sent", 36);
  button(added, "Close", {0, -60}, {260, 100}, "OK", [&added] { added.setActive(false); });
  added.setActive(false);
  gui.addedFriendWindow = &added;
  // The top strip between EXIT and TIP: lower down the badges would cover the top seats' names.
  SceneObject& prizes = node(sc.canvas, "Prizes", {0, 880}, {600, 90});
  SceneObject& first = node(prizes, "First", {-150, 0}, {260, 90});
  image(first, "prize_badge");
  // "45 000 000" on one line between the badge's coins.
  gui.firstPrizeText = &text(node(first, "Text", {0, 0}, {180, 80}), "", 30);
  gui.firstPrizeText->wrap = false;
  SceneObject& second = node(prizes, "Second", {150, 0}, {260, 90});
  image(second, "prize_badge");
  gui.secondPrizeText = &text(node(second, "Text", {0, 0}, {180, 80}), "", 30);
  gui.secondPrizeText->wrap = false;
  // What each figure is: the prize of the first and of the second place.
  for (auto [badge, caption] : {std::pair{&first, "1st prize"}, std::pair{&second, "2nd prize"}}) {
    Text& label = text(node(*badge, "Caption", {0, -62}, {240, 34}), caption, 24);
    label.color = Color::rgb(0xFFD166);
  }
  gui.firstPrizeObject = &first;
  gui.SecondPrizeObject = &second;
}
}  // namespace

void buildGameScreen(Device& device) {
  SceneObject& canvas = device.scene().create("GameCanvas");
  canvas.setSize({1080, 1920});
  image(node(canvas, "Background", {0, 0}, {1080, 1920}), "match_background");
  SceneObject& boardPicture = node(canvas, "LudoBoard", {0, 0}, {kBoardSize, kBoardSize});
  image(boardPicture, "board");
  SceneObject& scaler = node(canvas, "BoardScaler", {0, 0}, {kBoardSize, kBoardSize});
  // Squares and pawns do not turn with the picture: the seats stay where they are.
  SceneObject& space = node(canvas, "BoardSpace", {0, 0}, {kBoardSize, kBoardSize});
  SceneObject& specific = node(canvas, "GameSpecific", {0, 0}, {0, 0});
  SceneObject& guiObject = node(canvas, "GameGUI", {0, 0}, {0, 0});
  auto& ludo = specific.add<LudoGameController>();
  auto& gui = guiObject.add<GameGUIController>();
  Screen sc{device, canvas, gui, ludo};
  ludo.GameGui = &guiObject;
  ludo.gUIController = &gui;
  ludo.gameBoard = &boardPicture;
  ludo.gameBoardScaler = &scaler;
  gui.ludo = &ludo;
  gui.ludoBoard = &boardPicture;
  gui.myTurnSource = sound("turn");
  gui.oppoTurnSource = sound("opponent_turn");
  gui.WinSound = sound("win");
  buildSquares(sc, space);
  buildYardMarks(sc, space);
  buildHomeLocks(sc, space);
  for (int s = 0; s < 4; ++s) {
    GameDiceController& dice = buildDice(sc, s);
    buildPawns(sc, space, s, dice);
    buildAvatar(sc, s);
  }
  // The results window is built last so that it covers the buttons and badges when shown.
  buildNotices(sc);
  buildControls(sc);
  buildResults(sc);
  buildCelebration(sc);
}

}  // namespace zx::scenes
