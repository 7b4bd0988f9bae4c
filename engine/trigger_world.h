#pragma once
// 2D trigger areas: axis-aligned boxes in world space, checked once a frame by sort and sweep
// on x, so a board full of pawns costs a sorted pass, not every pair.

#include <cstdint>
#include <utility>
#include <vector>

#include "engine/scene_graph.h"
#include "platform/engine.h"

namespace zx {

class TriggerWorld final : public SceneListener {
 public:
  TriggerWorld();
  // The frame's trigger step: enter handlers for every pair that overlaps now and did not
  // overlap at the last step.
  void step();
  size_t areaCount() const { return areas_.size(); }

  void componentAdded(Component& component) override;
  void componentDying(Component& component) override;

 private:
  struct Area {
    TriggerArea2D* area;
    uint64_t id;  // never reused, unlike addresses
  };
  struct Box {
    float minX, maxX, minY, maxY;
    uint32_t index;  // into areas_
  };
  using Pair = std::pair<uint64_t, uint64_t>;  // ids, smaller first

  std::vector<Area> areas_;
  uint64_t nextId_ = 1;
  std::vector<Box> boxes_;
  std::vector<Pair> touching_, previous_;
  std::vector<std::pair<TriggerArea2D*, TriggerArea2D*>> entering_;
};

}  // namespace zx
