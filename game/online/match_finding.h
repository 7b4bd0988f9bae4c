#pragma once
// The match-finding screen's controllers for the table start: the screen's own when its layout
// made them, else bare ones without pieces (a headless client or simulator without the screen),
// so matchmaking always counts arrivals through the same code.

#include "game/online/set_my_data.h"

namespace zx::online {

SetMyData& ensureMatchFinding(Device& device);

}  // namespace zx::online
