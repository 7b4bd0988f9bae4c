#pragma once
// The headless client's --menu: opens one of the main menu's screens or windows once the menu is
// up (after --login, or with --screen MenuScene) the way its button does, and reports what it
// shows as one JSON line.

#include <string>

#include "platform/engine.h"

namespace zx::app {

// main, tables, vs-computer, config-2, config-4, private, settings, profile, edit-profile,
// nickname, rate, quit, message.
bool isMenuWindow(const std::string& name);
const char* menuWindowNames();

// Waits for the menu to start, then opens `name` once.
void openMenuWindowWhenReady(Device& device, const std::string& name);
// Whether it has been opened.
bool menuWindowOpened(Device& device);

// One JSON line: screen, window, shown, texts (the visible texts on the window, in drawing
// order), buttons (the names of the window's buttons that take a tap), coins, name.
std::string menuWindowReport(Device& device, const std::string& name);

}  // namespace zx::app
