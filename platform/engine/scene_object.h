#pragma once
// Scene objects. Owned by their scene (roots) or their parent; game code holds raw pointers
// only for as long as the owning screen lives, and Ref<T> when it may outlive it.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/values.h"

namespace zx {

class SceneObject {
 public:
  virtual ~SceneObject() = default;

  // Scene::find, the autopilot, logs and scene dumps (names come with create()).
  virtual const std::string& name() const = 0;
  // Tests renaming a square to make a fault visible.
  virtual void setName(std::string name) = 0;
  // The board builder tags squares; the offline pawn tracker checks the tag on a trigger entry.
  virtual const std::string& tag() const = 0;
  virtual void setTag(std::string tag) = 0;

  // Game code showing and hiding parts of a screen (highlights, dice, windows, frames).
  virtual bool activeSelf() const = 0;
  // The draw list, the frame walk and the autopilot: shown only when every ancestor is active.
  virtual bool activeInHierarchy() const = 0;
  virtual void setActive(bool active) = 0;

  // Hierarchy. setParent(nullptr) makes the object a root of the current scene.
  // The offline board, comparing where the die and its anchor hang.
  virtual SceneObject* parent() const = 0;
  // Tests and the engine moving an object under another.
  virtual void setParent(SceneObject* parent, bool keepWorldPosition = false) = 0;
  // The draw list and the scene walks, visiting children in sibling order (the drawing order).
  virtual size_t childCount() const = 0;
  virtual SceneObject* child(size_t index) const = 0;
  // Tests of the drawing order.
  virtual int siblingIndex() const = 0;
  virtual void setSiblingIndex(int index) = 0;
  // A pawn that is moving or may be chosen, drawn above the others on its square.
  void setAsLastSibling() { setSiblingIndex(1 << 30); }
  // The board builder, putting the board under the pawns.
  void setAsFirstSibling() { setSiblingIndex(0); }
  // Screen builders. Creates a child at the end of the sibling list.
  virtual SceneObject& createChild(std::string name) = 0;
  // Scene::find and the autopilot. "a/b/c": a chain of direct children by name. Inactive
  // objects are found too.
  virtual SceneObject* findChild(std::string_view path) const = 0;
  // Match screens filling a window's parts by name. Depth-first search of all descendants.
  virtual SceneObject* findDescendant(std::string_view name) const = 0;

  // 2D transform, in the parent's space.
  // Screen builders placing objects; game code moving pawns and dice.
  virtual Vec2 position() const = 0;
  virtual void setPosition(Vec2 p) = 0;
  // Screen builders; the draw list and hit test, for the drawn rectangle.
  virtual Vec2 size() const = 0;
  virtual void setSize(Vec2 s) = 0;
  // Screen builders and pawn animations (a pawn grows while it is chosen).
  virtual Vec2 scale() const = 0;
  virtual void setScale(Vec2 s) = 0;
  // The match screen turning the board so the local seat sits at the bottom.
  virtual float rotation() const = 0;  // degrees, counter-clockwise
  virtual void setRotation(float degrees) = 0;
  // Game code lining objects up across parents (pawns on squares), taps in tests and the
  // autopilot.
  virtual Vec2 worldPosition() const = 0;
  // The offline board placing the die on its anchor.
  virtual void setWorldPosition(Vec2 p) = 0;
  // Trigger areas, for their world size; tests.
  virtual Vec2 worldScale() const = 0;
  // Tests of transforms.
  virtual float worldRotation() const = 0;
  // Pawn moves, turning a square's world position into the pawn's tween path.
  // Converts a world point into this object's parent space (where position() lives).
  virtual Vec2 worldToParent(Vec2 world) const = 0;

  // Components.
  // Screen builders attaching behaviour and widgets.
  template <class T, class... Args>
  T& add(Args&&... args) {
    auto owned = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *owned;
    addComponent(std::move(owned));
    return ref;
  }
  // Game code and the engine reaching an object's component of a kind, or null.
  template <class T>
  T* get() const {
    for (size_t i = 0, n = componentCount(); i < n; ++i)
      if (auto* c = dynamic_cast<T*>(component(i))) return c;
    return nullptr;
  }
  // Game code reaching a widget somewhere under an object (a button's label).
  // This object first, then descendants depth-first.
  template <class T>
  T* getInChildren(bool includeInactive = false) const {
    if (includeInactive || activeInHierarchy())
      if (auto* c = get<T>()) return c;
    for (size_t i = 0, n = childCount(); i < n; ++i)
      if (auto* c = child(i)->getInChildren<T>(includeInactive)) return c;
    return nullptr;
  }
  // Tests collecting every widget of a kind under an object.
  template <class T>
  std::vector<T*> getAllInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    collect<T>(out, includeInactive);
    return out;
  }
  // add<T>(); the engine runs the new component's first hooks.
  virtual Component& addComponent(std::unique_ptr<Component> component) = 0;
  // get<T>(), the draw list and the scene walks.
  virtual size_t componentCount() const = 0;
  virtual Component* component(size_t index) const = 0;
  // Tests: drops one component, with its hooks.
  virtual void removeComponent(Component& component) = 0;

  // The screen loader and tests ending an object. Destruction is deferred to the end of the current
  // frame step; the object and its children vanish, with their pending calls and tweens.
  virtual void destroy() = 0;
  // Engine walks and the tap router, skipping what is already on its way out.
  virtual bool isDestroyed() const = 0;
  // Device set-up, for holders that live as long as the device (game variables, managers).
  // Keeps this root object (and its children) when another screen loads.
  virtual void keepAcrossScreens() = 0;
  // The screen loader, deciding what to destroy.
  virtual bool keptAcrossScreens() const = 0;

  // Components, through Component::device(); game code reaching the device of an object.
  virtual Device& device() const = 0;
  // Ref<T>, to notice when the object is gone.
  virtual const std::shared_ptr<char>& lifeToken() const = 0;

 private:
  template <class T>
  void collect(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy()) return;
    for (size_t i = 0, n = componentCount(); i < n; ++i)
      if (auto* c = dynamic_cast<T*>(component(i))) out.push_back(c);
    for (size_t i = 0, n = childCount(); i < n; ++i) child(i)->collect<T>(out, includeInactive);
  }
};

// A weak reference to a scene object or component: null once its target is destroyed.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(T* target) : ptr_(target) {  // NOLINT: implicit on purpose, like a pointer
    if (target) alive_ = target->lifeToken();
  }
  // Whoever holds the reference, before using the target.
  T* get() const { return alive_.expired() ? nullptr : ptr_; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }

 private:
  T* ptr_ = nullptr;
  std::weak_ptr<char> alive_;
};

// The inline parts of Component that need its object.
inline Device& Component::device() const { return object_->device(); }
inline bool Component::isActiveAndEnabled() const {
  return enabled_ && object_ && object_->activeInHierarchy();
}

}  // namespace zx
