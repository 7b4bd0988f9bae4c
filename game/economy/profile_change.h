#pragma once
// What the screens that spend coins check before they ask the backend: the backend keeps the
// coins and changes them only through its own operations (the shop's purchases, the wheel's
// spins), each answering with the new balance, so a refused one changes nothing here.

#include "game/session/my_player_data.h"

namespace zx::economy {

// The local player's coins cover `price` (a negative price is never covered).
bool coinsCover(int price);

}  // namespace zx::economy
