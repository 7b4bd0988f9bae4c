#pragma once
// The scene of one device: owns the root objects, runs the component lifecycle and the
// per-frame updates, and destroys objects at the end of a frame step (never while the tree is
// being walked).

#include <memory>
#include <string>
#include <vector>

#include "engine/scene_node.h"
#include "platform/engine.h"

namespace zx {

// Told about objects and components as they come and go (scheduler, tweens, trigger areas).
class SceneListener {
 public:
  virtual ~SceneListener() = default;
  virtual void componentAdded(Component&) {}
  // Objects in `dying` are still alive; after this call they are freed.
  virtual void objectsDying(const std::vector<SceneNode*>& /*dying*/) {}
  virtual void componentDying(Component&) {}
};

class SceneGraph final : public Scene {
 public:
  explicit SceneGraph(Device& device);
  ~SceneGraph() override;

  void addListener(SceneListener& listener) { listeners_.push_back(&listener); }
  Device& device() const { return device_; }

  // Scene interface.
  SceneObject& create(std::string name, SceneObject* parent = nullptr) override;
  size_t rootCount() const override { return roots_.size(); }
  SceneObject* root(size_t index) const override;
  SceneObject* find(std::string_view nameOrPath) const override;
  SceneObject* findWithTag(std::string_view tag) const override;
  std::vector<SceneObject*> findAllWithTag(std::string_view tag) const override;

  // Frame steps.
  void runUpdates(float dt);
  // Called by the base Component::onUpdate: a component that does not override it is dropped
  // from the per-frame updates after its first one (its onStart has run by then).
  void baseUpdateReached(Component& component);
  // Components in the per-frame update walk: created, enabled on an active object, and not yet
  // found to keep the base onUpdate.
  size_t updatingCount() const;
  // Frees what was destroyed since the last flush (hooks first); returns whether anything went.
  bool flushDestroyed() {
    return (pendingDestroy_.empty() && pendingRemove_.empty()) ? false : flushPending();
  }
  // The screen step: every root not kept across screens is destroyed now.
  void destroyUnkeptRoots();
  // Device shutdown: every object goes, with its hooks.
  void destroyAll();
  // The app went to the background or returned: every created, enabled component of an object
  // active in the hierarchy hears it, parents before children.
  void notifyApplicationPause(bool paused);

  // Used by SceneNode.
  SceneNode& createNode(std::string name, SceneNode* parent);
  void componentAttached(SceneNode& node, Component& component);
  void refreshActive(SceneNode& node);
  void applyComponentState(SceneNode& node, Component& component);
  void requestDestroy(SceneNode& node);
  void requestRemove(SceneNode& node, Component& component);
  std::vector<std::unique_ptr<SceneNode>>& siblingsOf(SceneNode& node);
  void reparent(SceneNode& node, SceneNode* parent);

 private:
  bool flushPending();
  void markDestroyed(SceneNode& node);
  void freeSubtree(SceneNode& top);
  void freeRemovedComponents();
  void joinUpdateWalk(Component& component);
  void leaveUpdateWalk(Component& component);

  Device& device_;
  std::vector<std::unique_ptr<SceneNode>> roots_;
  std::vector<SceneListener*> listeners_;
  // The components that will update, in creation order. One that stops being enabled leaves
  // and comes back to its place, so hidden dialogs and badges cost nothing per frame. While the
  // walk runs a leaver leaves a hole (null) and the walk's position follows insertions before it.
  struct WalkEntry {
    uint64_t order;
    Component* component;
  };
  std::vector<WalkEntry> updateWalk_;
  std::vector<WalkEntry>::iterator walkPlaceOf(uint64_t order);
  uint64_t nextCreationOrder_ = 0;
  bool walking_ = false;
  bool walkHasHoles_ = false;
  size_t walkAt_ = 0;
  Component* updating_ = nullptr;  // the one whose onUpdate runs now; cleared by the base no-op
  // Weak tokens: a pending node may already have gone with an ancestor freed before it.
  std::vector<std::pair<SceneNode*, std::weak_ptr<char>>> pendingDestroy_;
  std::vector<std::pair<SceneNode*, Component*>> pendingRemove_;
  std::vector<SceneNode*> dying_;  // reused buffer
};

}  // namespace zx
