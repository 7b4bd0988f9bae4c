#pragma once
// The parts of the main menu's layout, each built in its own file and wired to the menu's
// controller (menu_screen.cpp puts them together).

#include "game/menu/init_menu_script.h"
#include "platform/engine.h"

namespace zx::scenes::menu_layout {

// menu_tables_layout.cpp: the table list and the table configuration screen.
void buildTableList(SceneObject& canvas, menu::InitMenuScript& menu);
void buildConfigurationScreen(SceneObject& canvas, menu::InitMenuScript& menu);
// menu_windows_layout.cpp: settings, player information, profile editor, nickname, rating
// prompt and message dialog.
void buildSettingsWindow(SceneObject& canvas, menu::InitMenuScript& menu);
void buildProfileWindows(SceneObject& canvas, menu::InitMenuScript& menu);
void buildSmallDialogs(SceneObject& canvas, menu::InitMenuScript& menu);

// menu_economy_wiring.cpp: the menu's hooks into the wheel, the shop and the adverts, and the
// economy's messages in the menu's dialog.
void connectEconomy(Device& device);

// The private-room code entry belongs to the invitations; until it exists the button only logs.
void joinPrivateRoomByCode();

}  // namespace zx::scenes::menu_layout
