// Pictures: info_window, stat_row, dialog_dim, dialog_panel, button_yes, button_no
#include "game/scenes/match_menu_windows.h"

#include "game/menu/back_key_actions.h"
#include "game/menu/player_info_controller.h"
#include "game/session/player_object.h"
#include "game/scenes/menu_widgets.h"

namespace zx::scenes {

using namespace online_ui;

namespace {
// A child that is not found is skipped silently, so renaming one in the window's own builder
// leaves it at its old place without an error.
void move(SceneObject& parent, std::string_view child, Vec2 to) {
  if (SceneObject* o = parent.findChild(child)) o->setPosition(to);
}
}  // namespace

// Reworks an info window that already exists, finding its parts by name, and then hooks it to the
// match through gui.showPlayerInfo.
void addPlayerInfoFigures(SceneObject& info, GameGUIController& gui) {
  // Taller, for four rows of figures between the name and the buttons.
  info.setSize({760, 860});
  move(info, "Avatar", {0, 290});
  move(info, "Name", {0, 170});
  move(info, "AddFriend", {-150, -340});
  move(info, "Close", {150, -340});
  // Hidden, not removed; the new rows go under a different name, PlayerFigures.
  if (SceneObject* old = info.findChild("Figures")) old->setActive(false);
  auto& controller = info.add<menu::PlayerInfoController>();
  controller.window = &info;
  if (SceneObject* a = info.findChild("Avatar")) controller.avatar = a->get<Image>();
  if (SceneObject* n = info.findChild("Name")) controller.playername = n->get<Text>();
  SceneObject& rows = info.createChild("PlayerFigures");
  controller.GamesPlayedValue = &menu_ui::statRow(rows, "GamesPlayed", "Games played", 80);
  controller.GamesWonValue = &menu_ui::statRow(rows, "GamesWon", "Games won", -5);
  controller.WinRateValue = &menu_ui::statRow(rows, "WinRate", "Win rate", -90);
  controller.CurrentMoneyValue = &menu_ui::statRow(rows, "CurrentMoney", "Coins", -175);
  // Scales each row and not their parent, which keeps the rows 85 units apart; scaling the parent
  // would pull them to about 75.
  for (size_t k = 0; k < rows.childCount(); ++k) rows.child(k)->setScale({0.88f, 0.88f});
  // The callback is stored in gui, outside the window, so it holds a Ref and tests it before each
  // use.
  Ref<menu::PlayerInfoController> fill = &controller;
  gui.showPlayerInfo = [fill](const PlayerObject& seat) {
    if (fill) fill->FillData(seat.avatar, seat.name, seat.data);
  };
}

// The LEAVE handler keeps gui by reference, so gui must outlive this canvas.
void addLeaveQuestion(SceneObject& canvas, GameGUIController& gui) {
  SceneObject& panel = dialog(canvas, "LeaveMatchQuestion", "Leave the match?", 760);
  SceneObject* layer = panel.parent();
  label(panel, "Text", "Your stake stays on the table.", {0, 70}, {820, 120}, 42);
  button(panel, "LeaveYes", "button_no", "LEAVE", {-180, -190}, {320, 130}, [&gui, layer] {
    // Hidden first, so that nothing touches the layer after LeaveGame has run.
    layer->setActive(false);
    gui.LeaveGame(false);
  });
  button(panel, "LeaveNo", "button_yes", "STAY", {180, -190}, {320, 130},
         [layer] { layer->setActive(false); });
  layer->setActive(false);
  canvas.add<menu::AskBeforeLeaving>().question = layer;
}

}  // namespace zx::scenes
