#pragma once
// How opaque a picture is at a point of the rectangle it is drawn in, so that the transparent
// corners of a round button or the hole of a ring do not catch taps.

#include "platform/engine.h"

namespace zx::view {

// `local`: the point in the drawn rectangle's own space (centre origin, y up); 0..1.
float pictureAlphaAt(const Picture& picture, Vec2 local, Vec2 drawnSize);

}  // namespace zx::view
