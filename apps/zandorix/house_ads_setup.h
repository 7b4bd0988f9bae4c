#pragma once
// The house adverts every client device gets: the game's promotional cards and the fill rate and
// failures of the settings (ZANDORIX_ADS_FILL_PERCENT, ZANDORIX_ADS_FAIL_LOADS).

#include "platform/engine.h"

namespace zx::app {

// Gives `device` its advertising service unless it has one.
void provideHouseAds(Device& device);

}  // namespace zx::app
