/*
 * Finds trigger areas that began to overlap since the last step and tells both sides. The listener
 * callbacks keep areas_ in line with the living components, and step() turns the active ones into
 * boxes, sweeps them along x and compares the sorted id pairs with those of the previous step.
 * Handlers run last, when the pair bookkeeping is complete.
 */
#include "engine/trigger_world.h"

#include <algorithm>
#include <cmath>

#include "engine/guard.h"

namespace zx {

TriggerWorld::TriggerWorld() {
  areas_.reserve(128);
  boxes_.reserve(128);
  touching_.reserve(64);
  previous_.reserve(64);
}

void TriggerWorld::componentAdded(Component& component) {
  if (auto* area = dynamic_cast<TriggerArea2D*>(&component)) areas_.push_back({area, nextId_++});
}

void TriggerWorld::componentDying(Component& component) {
  std::erase_if(areas_, [&](const Area& a) { return a.area == &component; });
}

void TriggerWorld::step() {
  boxes_.clear();
  for (uint32_t i = 0; i < areas_.size(); ++i) {
    TriggerArea2D& a = *areas_[i].area;
    // A disabled area loses its pairs, so enabling it again inside another area counts as a new
    // entry.
    if (a.engineState().destroyed || !a.isActiveAndEnabled()) continue;
    const SceneObject& o = a.object();
    const Vec2 c = o.worldPosition(), s = o.worldScale();
    // Negative scales mirror an object; without abs the box would have its minimum above its
    // maximum.
    const float hx = std::abs(a.size.x * s.x) / 2, hy = std::abs(a.size.y * s.y) / 2;
    boxes_.push_back({c.x - hx, c.x + hx, c.y - hy, c.y + hy, i});
  }
  std::sort(boxes_.begin(), boxes_.end(),
            [](const Box& l, const Box& r) { return l.minX < r.minX; });
  touching_.clear();
  for (size_t i = 0; i < boxes_.size(); ++i) {
    const Box& a = boxes_[i];
    // Sorting by minX lets the scan stop early: for a box spanning 0 to 2, one starting at 1 is
    // tested and one starting at 2 ends the loop. Edges that merely touch do not overlap.
    for (size_t j = i + 1; j < boxes_.size() && boxes_[j].minX < a.maxX; ++j) {
      const Box& b = boxes_[j];
      if (b.minY >= a.maxY || a.minY >= b.maxY || a.minX >= b.maxX) continue;
      const uint64_t ia = areas_[a.index].id, ib = areas_[b.index].id;
      touching_.push_back(std::minmax(ia, ib));
    }
  }
  std::sort(touching_.begin(), touching_.end());
  // New pairs: in touching_, not in previous_. Both sorted, so one merge walk.
  entering_.clear();
  auto prev = previous_.begin();
  // With {1,2},{2,5} before and {1,2},{1,3},{2,5} now, only {1,3} is new.
  for (const Pair& p : touching_) {
    while (prev != previous_.end() && *prev < p) ++prev;
    if (prev != previous_.end() && *prev == p) continue;
    TriggerArea2D *first = nullptr, *second = nullptr;
    for (const Area& a : areas_) {
      if (a.id == p.first) first = a.area;
      if (a.id == p.second) second = a.area;
    }
    if (first && second) entering_.push_back({first, second});
  }
  previous_.swap(touching_);
  // Handlers run last: they may move, disable or destroy areas (destruction waits for the flush).
  for (auto [a, b] : entering_) {
    for (auto pair : {std::pair{a, b}, std::pair{b, a}}) {
      auto* self = pair.first;
      auto* other = pair.second;  // a plain name: the lambda below captures it
      // An earlier handler in this loop may have destroyed this area.
      if (self->engineState().destroyed) continue;
      auto handlers = self->enterHandlers();
      for (auto& h : handlers) guarded("trigger enter", [&] { h(*other); });
    }
  }
}

}  // namespace zx
