#pragma once
// The headless client's --window: opens one of the friends and connection windows the way the
// game would and reports what it shows, so layouts can be checked without a window.

#include <string>

#include "platform/engine.h"

namespace zx::app {

// friends, code, invitation, friend-request, connection-lost, match-lost.
bool isReportedWindow(const std::string& name);
const char* knownWindows();
// Inside the device's scope: opens the window (the dialogs with sample senders).
void openWindow(Device& device, const std::string& name);
// One JSON line: window, shown, texts (every visible text in it), and for the friends window
// entries (id, name, status).
std::string windowReport(Device& device, const std::string& name);

}  // namespace zx::app
