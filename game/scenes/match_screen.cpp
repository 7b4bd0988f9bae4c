#include "game/scenes/screens.h"

namespace zx::scenes {
// Stub until the match screen is built.
void buildGameScreen(Device& device) { buildPlaceholderScreen(device, "GameScene"); }
}  // namespace zx::scenes
