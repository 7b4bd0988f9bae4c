#pragma once
// What every client device gets before its first screen: the five screens, the built-in avatar
// and emoji holder, and the first screen (a bot match prepared when it is the match screen).

#include <string>

#include "platform/engine.h"

namespace zx::app {

void prepareDevice(Device& device);
// Inside the device's scope. `bots`: the opponents of a match screen opened directly;
// `players`: the people at a pass-and-play board opened directly.
void openFirstScreen(Device& device, const std::string& screen, int bots, int players = 4);
bool isKnownScreen(const std::string& screen);
// Inside the device's scope: where the game keeps its files, and the animation setting when one
// was given (-1: keep the stored one).
void applyDeviceSettings(Device& device, const std::string& dataFolder, int animationSpeed);

}  // namespace zx::app
