#pragma once
// The friends layouts: the friend-request and invitation dialogs kept across screens, and the
// friends window of the menu.

#include "platform/engine.h"

namespace zx::scenes {

// Made with the other long-lived controllers when missing (after a user switch removed them).
void makeFriendsDialogs(Device& device);

// The menu's join-by-code button: the code dialog, empty.
void openPrivateCodeDialog(Device& device);

// The menu's friends button: shows the friends window on the current screen (built on first
// use) and fills it with the player's friends and their online status.
void openFriendsWindow(Device& device);

}  // namespace zx::scenes
