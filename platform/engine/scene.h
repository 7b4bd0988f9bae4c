#pragma once
// The objects of the loaded screen plus the survivors.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zx {

class SceneObject;

class Scene {
 public:
  virtual ~Scene() = default;
  // Screen builders and device set-up: a new object, a root unless `parent` is given.
  virtual SceneObject& create(std::string name, SceneObject* parent = nullptr) = 0;
  // The draw list and the scene dump, walking the roots in order.
  virtual size_t rootCount() const = 0;
  virtual SceneObject* root(size_t index) const = 0;
  // Game code reaching a holder kept across screens, the autopilot and tests. First object with
  // this name, roots first then depth-first; a "a/b" path starts at a root.
  virtual SceneObject* find(std::string_view nameOrPath) const = 0;
  // No game caller yet, tests: objects by tag.
  virtual SceneObject* findWithTag(std::string_view tag) const = 0;
  virtual std::vector<SceneObject*> findAllWithTag(std::string_view tag) const = 0;
};

}  // namespace zx
