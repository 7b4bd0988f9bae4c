#pragma once
// Coin spending and pack buying change the local profile the one safe way: every key of one
// change is set locally at once (also keys the record lacks), the whole change goes to the
// backend as one update, and when the backend refuses it the keys this change still holds are
// put back as they were. So a purchase is never half done: coins and pack list move together.

#include <functional>

#include "game/session/my_player_data.h"
#include "platform/backend.h"

namespace zx::economy {

// `failed` hears a refused (or impossible: no backend) update after the rollback.
void changeProfile(const MyPlayerData::Changes& changes, std::function<void()> done = {},
                   std::function<void(const BackendError&)> failed = {});

// The local player's coins cover `price` (a negative price is never covered).
bool coinsCover(int price);

}  // namespace zx::economy
