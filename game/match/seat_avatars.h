#pragma once
// The seats of one table never show the same picture: a bot takes a built-in avatar nobody at
// the table has yet. Humans keep the picture their profile names.

#include <memory>
#include <vector>

#include "platform/engine.h"

namespace zx {

class PlayerObject;

// The built-in pictures a bot may show: all but the last, which is never a bot's.
std::vector<PictureRef> botAvatarPool(const std::vector<PictureRef>& builtIn);
// The pictures of `pool` no one in `taken` has, in pool order.
std::vector<PictureRef> freeAvatars(const std::vector<PictureRef>& pool,
                                    const std::vector<PictureRef>& taken);
// Every bot without a picture, or with one an earlier seat (or any human) already shows, gets
// the first free one. Nothing changes when the pool has run out.
void giveBotsFreeAvatars(std::vector<std::shared_ptr<PlayerObject>>& players,
                         const std::vector<PictureRef>& pool);

}  // namespace zx
