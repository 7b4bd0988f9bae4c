#pragma once
// Screens by name. A load happens at the frame's screen step: every root object not kept
// across screens is destroyed, then the builder of the new screen runs.

#include <functional>
#include <string>
#include <string_view>

namespace zx {

class Device;

class Screens {
 public:
  virtual ~Screens() = default;
  // Device set-up, once per screen the client has.
  virtual void registerScreen(std::string name, std::function<void(Device&)> build) = 0;
  // Menus moving on, the end of a match or game, and the client opening its first screen.
  virtual void load(std::string_view name) = 0;
  // The autopilot, choosing what to tap; run logs.
  virtual const std::string& current() const = 0;
};

}  // namespace zx
