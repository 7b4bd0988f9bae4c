// The pass-and-play menu ("Offline_Menu"): the number of players, the online game and the way
// back, wired to MainMenuScript.
//
// Pictures: offline_menu_background, offline_menu_title, button_menu, button_back, loading_spinner
// Sounds: the sound bank's (button, capture, dice_roll, win, safe_house, pawn_step)
#include "game/offline/main_menu_script.h"
#include "game/menu/back_key_actions.h"
#include "game/scenes/art/art.h"
#include "game/scenes/offline_widgets.h"
#include "game/scenes/screens.h"

namespace zx::scenes {

namespace {
using offline::MainMenuScript;
constexpr Vec2 kCanvas{1080, 1920};
// The player buttons stand 200 apart, which leaves a gap of 30 at this height.
constexpr Vec2 kMenuButton{700, 170};
}  // namespace

void buildOfflineMenuScreen(Device& device) {
  auto& canvas = device.scene().create("OfflineMenuCanvas");
  canvas.setSize(kCanvas);
  canvas.add<Image>().picture = art::picture("offline_menu_background");
  offline_ui::addSoundBank(device, &canvas);
  canvas.add<menu::BackToScreen>().previous = menu::screenBeforeOfflineMenu;

  auto& menu = canvas.createChild("MainMenu").add<MainMenuScript>();
  Ref<MainMenuScript> m = &menu;
  // Makes a click handler from a method of the menu script. The Ref is tested at each press, not
  // when the handler is made, so a press does nothing once the Ref is empty.
  auto call = [m](void (MainMenuScript::*op)()) {
    return [m, op] {
      if (m) (m.get()->*op)();
    };
  };
  offline_ui::picture(canvas, "Title", "offline_menu_title", {0, 620}, {900, 300});
  offline_ui::label(canvas, "Subtitle", "PASS & PLAY", {0, 400}, {900, 100}, 64);
  offline_ui::button(canvas, "TwoPlayerButton", "button_menu", "2 PLAYERS", {0, 180}, kMenuButton,
                     call(&MainMenuScript::two_player));
  offline_ui::button(canvas, "ThreePlayerButton", "button_menu", "3 PLAYERS", {0, -20}, kMenuButton,
                     call(&MainMenuScript::three_player));
  offline_ui::button(canvas, "FourPlayerButton", "button_menu", "4 PLAYERS", {0, -220}, kMenuButton,
                     call(&MainMenuScript::four_player));
  // Set 240 below the last player button instead of 200, so the online game stands apart from the
  // pass-and-play choices.
  offline_ui::button(canvas, "OnlineButton", "button_menu", "PLAY ONLINE", {0, -460}, kMenuButton,
                     call(&MainMenuScript::OnlineMode));
  // The empty caption makes button() skip the text, leaving only the picture. The button's edges
  // are 30 units from the left and top of the canvas.
  offline_ui::button(canvas, "QuitButton", "button_back", "", {-440, 860}, {140, 140},
                     call(&MainMenuScript::quit));

  // The caption is a child of the spinner and is placed relative to it, so the pair is handled as
  // one object. It starts hidden, and the script gets it through loadingObj to show it.
  auto& loading = offline_ui::picture(canvas, "Loading", "loading_spinner", {0, -700}, {160, 160});
  offline_ui::label(loading, "LoadingText", "Loading...", {0, -120}, {400, 80}, 44);
  loading.setActive(false);
  menu.loadingObj = &loading;
}

}  // namespace zx::scenes
