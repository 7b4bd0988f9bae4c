#pragma once
#include "platform/engine.h"

namespace zx::scenes {

// Registers the five screens of the game with the device's screen list.
void registerAllScreens(Device& device);

// Builders, one per screen; each lives in its own file.
void buildOfflineMenuScreen(Device& device);  // "Offline_Menu"
void buildLudoScreen(Device& device);         // "Ludo"
void buildGameScreen(Device& device);         // "GameScene"
void buildPlaceholderScreen(Device& device, const std::string& name);  // "LoginSplash", "MenuScene" until built

}  // namespace zx::scenes
