#pragma once
#include "platform/engine.h"

namespace zx::scenes {

// Registers the five screens of the game with the device's screen list.
void registerAllScreens(Device& device);

// Builders, one per screen; each lives in its own file.
void buildOfflineMenuScreen(Device& device);  // "Offline_Menu"
void buildLudoScreen(Device& device);         // "Ludo"
void buildGameScreen(Device& device);         // "GameScene"
void buildLoginScreen(Device& device);        // "LoginSplash"
void buildMenuScreen(Device& device);         // "MenuScene"
// The match-finding canvas of the menu, hidden until a table start opens it. It carries the
// screen's opener (SetMyData) and controller (ControlAvatars); a menu controller that shares
// GameManager's matchPlayerObject, MatchPlayersCanvas and backButtonMatchPlayers takes them from
// here (the canvas, and SetMyData's backButton).
SceneObject& buildMatchFindingScreen(Device& device);

// The online manager and the connection-lost dialog, kept across screens; made when missing
// (before the first screen, so that the offline menu's online button reaches a login).
void ensureOnlineControllers(Device& device);
// The same plus the social controller, whose start logs in again by the stored login type: made
// by the login screen and the menu (after a user switch removed them).
void ensureLongLivedControllers(Device& device);

}  // namespace zx::scenes
