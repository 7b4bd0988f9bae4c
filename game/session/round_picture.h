#pragma once
// Players' pictures from the social network or the web come square; every frame they sit in is
// round. The cut keeps the disc inside the square and makes the corners clear, so no light
// corner shows past the frame.

#include "platform/engine.h"

namespace zx {

// The largest centred disc of `square`, with a soft one-pixel edge; null stays null.
PictureRef roundPicture(PictureRef square);

}  // namespace zx
