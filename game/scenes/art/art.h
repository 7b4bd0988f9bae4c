#pragma once
// The game's pictures and sounds, made in code (no binary assets). Pictures are painted lazily, on
// first use by a renderer, and shared by every device of the process.

#include <string_view>

#include "platform/engine.h"

namespace zx::art {

// A picture by name; an unknown name gives a clearly visible placeholder, never null.
PictureRef picture(std::string_view name);
// A sound by name; an unknown name gives a short silence, never null.
SoundRef sound(std::string_view name);

}  // namespace zx::art
