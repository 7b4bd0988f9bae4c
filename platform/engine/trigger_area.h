#pragma once
// A box-shaped 2D trigger area centred on its object, `size` scaled by the object's world scale.
// Enter handlers run once per entry of another area, after the frame's tweens.

#include <functional>
#include <utility>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/values.h"

namespace zx {

class TriggerArea2D : public Component {
 public:
  Vec2 size{10, 10};
  // The offline pawn tracker: hears each square a moving pawn enters.
  void addEnterHandler(std::function<void(TriggerArea2D& other)> h) {
    enter_.push_back(std::move(h));
  }
  // The engine's trigger step, after the frame's tweens, to call the handlers.
  const std::vector<std::function<void(TriggerArea2D&)>>& enterHandlers() const { return enter_; }

 private:
  std::vector<std::function<void(TriggerArea2D&)>> enter_;
};

}  // namespace zx
