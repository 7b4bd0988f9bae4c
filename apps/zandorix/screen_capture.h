#pragma once
// Pictures of what the screen shows, for headless runs: drawn off-screen as a window would draw
// them. Only a build with the window backend can draw.

#include <functional>
#include <string>

#include "platform/engine.h"

namespace zx::app {

// Draws the scene and writes it as PNG; false (logged) on failure.
using ScreenCapture = std::function<bool(const Scene& scene, const std::string& path)>;

// The capture, or null: with `error` set when drawing could not start, with `error` empty when
// this build has no renderer.
ScreenCapture makeScreenCapture(std::string& error);

}  // namespace zx::app
