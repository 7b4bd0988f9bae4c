// The table list (cards with a fixed stake) and the table configuration screen (stake stepper,
// rule variant, the private room's code entry).
//
// Pictures: table_card_2, table_card_4, table_card_high, coin, button_back, button_plus,
// button_minus, choice_on, choice_off, button_guest, button_menu
#include <spdlog/spdlog.h>

#include "game/config/coin_text.h"
#include "game/menu/game_configuration_controller.h"
#include "game/menu/selected_table_button_clicked.h"
#include "game/scenes/art/art.h"
#include "game/scenes/friends_layout.h"
#include "game/scenes/menu_layout.h"
#include "game/scenes/menu_widgets.h"

namespace zx::scenes::menu_layout {

namespace {

using menu::GameConfigurationController;
using menu::InitMenuScript;
using namespace online_ui;
using namespace menu_ui;

// `name` becomes the scene object's name and is also what tableCard() compares, so renaming a row
// changes more than a label.
struct Table {
  const char* name;
  int players, fee;
  const char* art;
  const char* caption;
};

// The last table is for online play only: it is hidden in the game against the computer.
constexpr Table kTables[] = {
    {"Table2Small", 2, 500, "table_card_2", "2 PLAYERS"},
    {"Table4Small", 4, 2000, "table_card_4", "4 PLAYERS"},
    {"Table2Medium", 2, 10000, "table_card_2", "2 PLAYERS"},
    {"Table4Medium", 4, 50000, "table_card_4", "4 PLAYERS"},
    {"Table2Large", 2, 250000, "table_card_2", "2 PLAYERS"},
    {"TheMillButton", 4, 1000000, "table_card_high", "HIGH ROLLERS"},
};

// The click handler given to the button is empty: the number of players and the stake are stored
// in the SelectedTableButtonClicked component on the same object.
void tableCard(SceneObject& list, const Table& t, float y, InitMenuScript& menu) {
  Button& b = button(list, t.name, t.art, "", {0, y}, {900, 215}, [] {});
  auto& table = b.object().add<menu::SelectedTableButtonClicked>();
  table.tableNumber = t.players;
  table.fee = t.fee;
  Text& caption = label(b.object(), "Caption", t.caption, {150, 45}, {560, 80}, 48);
  caption.bold = true;
  picture(b.object(), "Coin", "coin", {-10, -38}, {70, 70});
  Text& fee = label(b.object(), "Fee", coinText(t.fee), {190, -38}, {320, 70}, 46);
  fee.bold = true;
  fee.color = Color::rgb(0xFFD35C);
  // Compared as string_view so that the characters count and not the pointers. If the row in
  // kTables is renamed without this line, menu.TheMillButton is not set here.
  if (std::string_view(t.name) == "TheMillButton") menu.TheMillButton = &b.object();
}

}  // namespace

void buildTableList(SceneObject& canvas, InitMenuScript& menu) {
  auto& tables = canvas.createChild("TablesCanvas");
  tables.setSize(kCanvas);
  label(tables, "Title", "Choose a table", {0, 585}, {700, 100}, 64).bold = true;
  // The menu is looked up at the tap instead of capturing `menu`, and a missing instance makes the
  // tap do nothing.
  button(tables, "BackButton", "button_back", "", {-440, 585}, {120, 120}, [] {
    if (auto* m = InitMenuScript::Instance(currentDevice())) m->backToMenuFromTableSelect();
  });
  auto& list = tables.createChild("TableList");
  // Cards are 215 high and 240 apart, which leaves 25 between them: the six rows land at 420, 180,
  // -60, -300, -540 and -780.
  float y = 420;
  for (const Table& t : kTables) {
    tableCard(list, t, y, menu);
    y -= 240;
  }
  tables.setActive(false);
  menu.tablesCanvas = &tables;
}

void joinPrivateRoomByCode() { openPrivateCodeDialog(currentDevice()); }

void buildConfigurationScreen(SceneObject& canvas, InitMenuScript& menu) {
  constexpr float kHeight = 1250;
  SceneObject& panel = window(canvas, "GameConfigurationScreen", "Two Players", kHeight);
  // The controller goes on the layer and not on the panel, because `call` below searches for it on
  // menu.GameConfigurationScreen, which is set to this layer at the end.
  SceneObject& layer = *panel.parent();
  auto& config = layer.add<GameConfigurationController>();
  config.TitleText = panel.findChild("Title")->get<Text>();
  closeButton(panel, kHeight);

  label(panel, "ModeText", "Rules", {0, 360}, {600, 70}, 42);
  // Both arrays and config.Toggles share one index, so a reordered rule has to move in all of
  // them. For k = 0, 1, 2 the pills stand at x = -290, 0 and 290; they are 260 wide, so 30 stays
  // free between neighbours.
  const char* modes[] = {"CLASSIC", "QUICK", "MASTER"};
  const char* names[] = {"ClassicToggle", "QuickToggle", "MasterToggle"};
  for (int k = 0; k < 3; ++k)
    config.Toggles[k] = &choiceToggle(panel, names[k], modes[k], {(k - 1) * 290.f, 270});

  label(panel, "StakeText", "Stake", {0, 140}, {600, 70}, 42);
  // Turns a controller method into a tap handler that captures only the method pointer. The menu,
  // its screen and the controller are found again at each tap, and if one of them is null the tap
  // is ignored.
  auto call = [](void (GameConfigurationController::*op)()) {
    return [op] {
      if (auto* m = InitMenuScript::Instance(currentDevice()))
        if (auto* c = m->GameConfigurationScreen
                          ? m->GameConfigurationScreen->get<GameConfigurationController>()
                          : nullptr)
          (c->*op)();
    };
  };
  config.MinusButton = &button(panel, "MinusButton", "button_minus", "", {-300, 30}, {130, 130},
                               call(&GameConfigurationController::DecreaseBid));
  config.PlusButton = &button(panel, "PlusButton", "button_plus", "", {300, 30}, {130, 130},
                              call(&GameConfigurationController::IncreaseBid));
  picture(panel, "Coin", "coin", {-150, 30}, {80, 80});
  Text& bid = label(panel, "BidText", "500", {40, 30}, {280, 110}, 72);
  bid.bold = true;
  bid.color = Color::rgb(0xFFD35C);
  config.bidText = &bid;
  button(panel, "PlayButton", "button_guest", "PLAY", {0, -160}, {600, 150},
         call(&GameConfigurationController::startGame));

  // Groups the text and the button so that one setActive() shows or hides both. Their positions
  // count from the group's centre: the button at -40 stands at -370 - 40 = -410 on the panel.
  auto& join = panel.createChild("PrivateRoomJoin");
  join.setPosition({0, -370});
  join.setSize({860, 220});
  label(join, "Text", "Have a room code from a friend?", {0, 60}, {860, 70}, 38);
  button(join, "JoinByCodeButton", "button_menu", "JOIN WITH CODE", {0, -40}, {600, 120},
         joinPrivateRoomByCode);
  join.setActive(false);
  config.privateRoomJoin = &join;
  menu.GameConfigurationScreen = &layer;
}

}  // namespace zx::scenes::menu_layout
