// The match-finding screen, a canvas of the menu over everything else: the own seat at the foot
// of a round table, one seat per opponent round it (the one opposite for two players, left and
// right as well for four), each waiting with a turning sweep until a player or a bot sits down,
// the countdown until bots come, the private room's code with its share button and the buttons
// to start or cancel, and the window for a room that could not be joined.
//
// Pictures: match_background, finding_table, seat_empty, seat_sweep, avatar_frame,
// avatar_default, countdown_face, timer_ring, code_plate, button_share, chat_bubble,
// notice_plate, tip_panel, button, button_yes, button_no, button_back, dialog_dim, dialog_panel
// Sounds: turn (an arrival), player_left
#include <array>
#include <string>

#include "game/menu/back_key_actions.h"
#include "game/config/animation_speed.h"
#include "game/config/enums.h"
#include "game/online/control_avatars.h"
#include "game/online/match_finding_view.h"
#include "game/online/set_my_data.h"
#include "game/scenes/art/art.h"
#include "game/scenes/art/seat_wait.h"
#include "game/scenes/online_widgets.h"
#include "game/scenes/screens.h"
#include "game/session/game_manager.h"

namespace zx::scenes {

namespace {

using online::ControlAvatars;
using online::MatchFindingView;
using online::SetMyData;
using namespace online_ui;

// Opponent slots in GameManager's order: 0 opposite the player, 1 on the left, 2 on the right.
constexpr std::array<Vec2, ControlAvatars::Slots> kSlotAt{{{0, 360}, {-340, -40}, {340, -40}}};
constexpr Vec2 kMySeat{0, -460}, kTable{0, -40};
constexpr Vec2 kFrame{220, 220}, kAvatar{180, 180};
// The buttons stand clear of the advert banner along the bottom 70 units of the screen.
constexpr float kNameBelow = -150, kButtonsY = -815;
constexpr Vec2 kWideButton{400, 120};

// Passed through the builders so that each can store its pieces in the right component. It lives
// on the stack of buildMatchFindingScreen, so a click handler may capture a component it refers
// to, but not the struct itself.
struct Pieces {
  SceneObject& canvas;
  ControlAvatars& controller;
  MatchFindingView& view;
};

// The controller on the device, found when the button is pressed.
std::function<void()> call(void (ControlAvatars::*op)()) {
  // Only the member pointer is captured. A press while there is no controller does nothing.
  return [op] {
    if (auto* c = ControlAvatars::Instance()) (c->*op)();
  };
}

// Wide enough for a guest's name ("Guest" and eight digits) at its size.
Text& nameLine(SceneObject& parent, std::string name, std::string text) {
  Text& t = label(parent, std::move(name), std::move(text), {0, kNameBelow}, {380, 60}, 34);
  t.wrap = false;
  return t;
}

// A slot holds two pictures in the same place: the waiting seat, shown at first, and the
// opponent's frame, hidden at first. Index `i` selects the position in kSlotAt and the same entry
// in each of the controller's arrays, so the orders must stay equal.
void buildSlot(Pieces& p, SceneObject& seats, int i, float motion) {
  SceneObject& slot = seats.createChild("Slot" + std::to_string(i));
  slot.setPosition(kSlotAt[i]);
  slot.setSize(kFrame);

  SceneObject& waiting = picture(slot, "Waiting", "seat_empty", {0, 0}, kFrame);
  auto& wait = waiting.add<art::motion::SeatWait>();
  wait.sweep = &picture(waiting, "Sweep", "seat_sweep", {0, 0}, {240, 240});
  wait.caption = &nameLine(waiting, "Caption", "Waiting.");
  wait.amount = motion;
  // Despite its name this is the whole waiting picture. The sweep and the caption are its children
  // and go with it when it is switched off.
  p.controller.OppoProgressBar[i] = &waiting;

  SceneObject& frame = picture(slot, "Opponent", "avatar_frame", {0, 0}, kFrame);
  p.controller.OppoAvatarImage[i] =
      picture(frame, "Avatar", "avatar_default", {0, 0}, kAvatar).get<Image>();
  Text& name = nameLine(frame, "Name", "");
  name.bold = true;
  p.controller.OppoName[i] = &name;
  frame.setActive(false);
  // OppoAvatar is the frame, with the picture and the name beneath it, while OppoAvatarImage above
  // is just the Image inside.
  p.controller.OppoAvatar[i] = &frame;

  // Inviting a friend means handing them the code.
  Button& invite = button(slot, "Invite", "button", "INVITE", {0, 0}, {200, 100}, [] {
    if (auto* c = ControlAvatars::Instance()) c->ShareCode();
  });
  // The invite button is a child of the slot, not of the waiting picture, so hiding that picture
  // leaves the button as it was. It needs its own switch.
  invite.object().setActive(false);
  p.controller.InviteToJoinButtons[i] = &invite.object();
}

// Unlike an opponent's slot this seat has no waiting state: the frame is visible from the start,
// with the default avatar and an empty name until SetMyData's fields are filled.
void buildMySeat(SceneObject& seats, SetMyData& me) {
  SceneObject& seat = seats.createChild("MySeat");
  seat.setPosition(kMySeat);
  seat.setSize(kFrame);
  picture(seat, "Frame", "avatar_frame", {0, 0}, kFrame);
  me.avatar = picture(seat, "Avatar", "avatar_default", {0, 0}, kAvatar).get<Image>();
  Text& name = nameLine(seat, "Name", "");
  name.bold = true;
  me.name = &name;
}

// Centred on the table top and built after it, so the 200-unit face is drawn over the 420-unit
// table. The pieces go to the view, not to the controller.
void buildCountdown(Pieces& p) {
  SceneObject& clock = picture(p.canvas, "Countdown", "countdown_face", kTable, {200, 200});
  Image& ring = *picture(clock, "Ring", "timer_ring", {0, 0}, {190, 190}).get<Image>();
  ring.radialFill = true;
  Text& seconds = label(clock, "Seconds", "", {0, 0}, {140, 110}, 84);
  seconds.bold = true;
  clock.setActive(false);
  p.view.countdown = &clock;
  p.view.countdownRing = &ring;
  p.view.countdownText = &seconds;
}

void buildHeader(Pieces& p, SetMyData& me) {
  p.view.title = &label(p.canvas, "Title", "FINDING PLAYERS", {0, 870}, {640, 90}, 56);
  p.view.title->bold = true;
  p.view.tableText = &label(p.canvas, "Table", "", {0, 795}, {900, 56}, 34);
  p.view.tableText->color = Color::rgb(0xFFD166);
  // The canvas is built once, before the kind of match is known, so the handler reads the type at
  // the press. A private match takes the same way out as CancelButton, any other the same as
  // CancelGameButton.
  Button& back = button(p.canvas, "BackButton", "button_back", "", {-450, 870}, {110, 110}, [] {
    auto* c = ControlAvatars::Instance();
    if (!c) return;
    if (GameManager::Instance().type == MyGameType::Private)
      c->CancelWaitingForPlayer();
    else
      c->cancelMatching();
  });
  me.backButton = &back.object();
}

void buildRoomCode(Pieces& p) {
  SceneObject& plate = picture(p.canvas, "RoomIDObject", "code_plate", {0, 670}, {760, 200});
  label(plate, "Label", "ROOM CODE", {-90, 56}, {480, 40}, 30).color = Color::rgb(0xFFD166);
  // Written by the room's start: "Fetching..." for its creator only, never for a joiner.
  Text& code = label(plate, "RoomIDText", "", {-90, -20}, {480, 100}, 64);
  code.bold = true;
  code.wrap = false;
  button(plate, "ShareButton", "button_share", "", {270, 0}, {130, 130}, [&view = p.view] {
    auto* c = ControlAvatars::Instance();
    if (!c) return;
    c->ShareCode();
    c->hideMessageBubble();
    view.shareNoticeShown();
  });
  plate.setActive(false);
  p.controller.RoomIDObject = &plate;
  p.controller.RoomIDText = &code;

  SceneObject& bubble = picture(p.canvas, "MessageBubble", "chat_bubble", {0, 518}, {640, 100});
  label(bubble, "Text", "Share the code with your friends", {0, 6}, {600, 70}, 32);
  auto& animator = bubble.add<Animator>();
  animator.addState({MatchFindingView::ShowBubbleState, 0.3f, {}});
  animator.addState({MatchFindingView::HideBubbleState, 0.3f, {}});
  bubble.setActive(false);
  p.controller.messageBubble = &bubble;

  SceneObject& notice = picture(p.canvas, "ShareNotice", "notice_plate", {0, 518}, {640, 90});
  Text& told = notice.add<Text>();
  told.fontSize = 34;
  notice.setActive(false);
  p.controller.shareNotice = &told;
}

void buildStatus(Pieces& p) {
  Text& status = label(p.canvas, "Status", "", {0, -300}, {900, 70}, 38);
  status.wrap = false;
  p.view.statusText = &status;
  SceneObject& panel = picture(p.canvas, "LongTimeMessage", "tip_panel", {0, -695}, {900, 104});
  Text& text = label(panel, "Text", "", {0, 0}, {840, 90}, 32);
  panel.setActive(false);
  p.controller.longTimeMessage = &panel;
  p.view.longWaitText = &text;
}

// Both cancel buttons are built at the same central place and look alike, but call different
// methods. CancelGameButton alone starts active; showing both would stack them.
void buildButtons(Pieces& p) {
  // Placed at the negative of the view's cancelBesideStartX, so that a cancel button moved to the
  // positive value stands opposite it. Changing that one number shifts both.
  Button& start = button(p.canvas, "StartButtonPrivate", "button_yes", "START",
                         {-p.view.cancelBesideStartX, kButtonsY}, kWideButton,
                         call(&ControlAvatars::StartGamePrivate));
  start.object().setActive(false);
  p.controller.startButtonPrivate = &start.object();
  p.controller.startButtonPrivateButton = &start;
  p.view.startButton = &start.object();
  Button& leave = button(p.canvas, "CancelButton", "button_no", "CANCEL", {0, kButtonsY},
                         kWideButton, call(&ControlAvatars::CancelWaitingForPlayer));
  leave.object().setActive(false);
  p.controller.CancelButton = &leave.object();
  Button& cancel = button(p.canvas, "CancelGameButton", "button_no", "CANCEL", {0, kButtonsY},
                          kWideButton, call(&ControlAvatars::cancelMatching));
  p.controller.cancelGameButton = &cancel.object();
  // The view gets both cancel buttons together, so it can treat them alike whichever is active.
  p.view.cancelButtons = {&leave.object(), &cancel.object()};
}

void buildFailedToJoin(Pieces& p) {
  SceneObject& panel = dialog(p.canvas, "FailedToJoinRoomWindow", "Could not join", 760);
  p.controller.FailedToJoinText =
      &label(panel, "Text", ControlAvatars::FailedToJoinMessage, {0, 90}, {820, 160}, 42);
  button(panel, "OkButton", "button_menu", "OK", {0, -180}, {500, 140}, [] {
    auto* c = ControlAvatars::Instance();
    if (!c) return;
    if (c->FailedToJoinRoomWindow) c->FailedToJoinRoomWindow->setActive(false);
    c->CancelWaitingForPlayer();
  });
  SceneObject* window = panel.parent();
  menu::pressOnBack(*window, {"OkButton"});
  window->setActive(false);
  p.controller.FailedToJoinRoomWindow = window;
}

}  // namespace

SceneObject& buildMatchFindingScreen(Device& device) {
  auto& canvas = device.scene().create("MatchPlayersCanvas");
  canvas.setSize(kCanvas);
  canvas.add<Image>().picture = art::picture("match_background");
  auto& controller = canvas.add<ControlAvatars>();
  auto& me = canvas.add<SetMyData>();
  auto& view = canvas.add<MatchFindingView>();
  // The back key cancels as the screen's own CANCEL (or its back arrow) would.
  menu::pressOnBack(canvas, {"CancelGameButton", "CancelButton", "BackButton"});
  Pieces p{canvas, controller, view};
  controller.matchPlayersCanvas = &canvas;
  controller.playerJoin = art::sound("turn");
  controller.playerLeft = art::sound("player_left");
  me.matchCanvas = &canvas;
  me.controlAvatars = &controller;
  view.controller = &controller;

  picture(canvas, "TableTop", "finding_table", kTable, {420, 420});
  SceneObject& seats = canvas.createChild("Seats");
  seats.setSize(kCanvas);
  const float motion = animationAmount(device.prefs());
  for (int i = 0; i < ControlAvatars::Slots; ++i) buildSlot(p, seats, i, motion);
  buildMySeat(seats, me);
  buildCountdown(p);
  buildHeader(p, me);
  buildRoomCode(p);
  buildStatus(p);
  buildButtons(p);
  buildFailedToJoin(p);

  auto& gm = GameManager::Instance();
  gm.MatchPlayersCanvas = &canvas;
  gm.matchPlayerObject = &canvas;
  gm.controlAvatars = &canvas;
  gm.backButtonMatchPlayers = me.backButton;
  // Hidden until a table start opens it (SetMyData.MatchPlayer).
  canvas.setActive(false);
  return canvas;
}

}  // namespace zx::scenes
