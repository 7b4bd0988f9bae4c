#include "game/scenes/screens.h"

namespace zx::scenes {
// Stub until the pass-and-play screens are built.
void buildOfflineMenuScreen(Device& device) { buildPlaceholderScreen(device, "Offline_Menu"); }
void buildLudoScreen(Device& device) { buildPlaceholderScreen(device, "Ludo"); }
}  // namespace zx::scenes
