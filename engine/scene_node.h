#pragma once
// The engine's scene object: hierarchy, transform and components. Lifecycle decisions (when a
// hook runs, when memory goes) belong to SceneGraph; a node only keeps the state.

#include <memory>
#include <string>
#include <vector>

#include "platform/engine.h"

namespace zx {

class SceneGraph;

class SceneNode final : public SceneObject {
 public:
  SceneNode(SceneGraph& graph, std::string name);
  ~SceneNode() override;

  const std::string& name() const override { return name_; }
  void setName(std::string name) override { name_ = std::move(name); }
  const std::string& tag() const override { return tag_; }
  void setTag(std::string tag) override { tag_ = std::move(tag); }

  bool activeSelf() const override { return activeSelf_; }
  bool activeInHierarchy() const override;
  void setActive(bool active) override;

  SceneObject* parent() const override { return parent_; }
  void setParent(SceneObject* parent, bool keepWorldPosition = false) override;
  size_t childCount() const override { return children_.size(); }
  SceneObject* child(size_t index) const override;
  int siblingIndex() const override;
  void setSiblingIndex(int index) override;
  SceneObject& createChild(std::string name) override;
  SceneObject* findChild(std::string_view path) const override;
  SceneObject* findDescendant(std::string_view name) const override;

  Vec2 position() const override { return position_; }
  void setPosition(Vec2 p) override { position_ = p; }
  Vec2 size() const override { return size_; }
  void setSize(Vec2 s) override { size_ = s; }
  Vec2 scale() const override { return scale_; }
  void setScale(Vec2 s) override { scale_ = s; }
  float rotation() const override { return rotation_; }
  void setRotation(float degrees) override { rotation_ = degrees; }
  Vec2 worldPosition() const override;
  void setWorldPosition(Vec2 p) override { position_ = worldToParent(p); }
  // Scale and rotation summed down the chain (exact unless a rotated child sits under a
  // non-uniform scale); positions and points are always exact.
  Vec2 worldScale() const override;
  float worldRotation() const override;
  Vec2 worldToParent(Vec2 world) const override;
  Vec2 localToWorld(Vec2 local) const;  // a point in this object's own space
  Vec2 worldToLocal(Vec2 world) const;

  Component& addComponent(std::unique_ptr<Component> component) override;
  size_t componentCount() const override { return components_.size(); }
  Component* component(size_t index) const override;
  void removeComponent(Component& component) override;

  void destroy() override;
  bool isDestroyed() const override { return destroyed_; }
  void keepAcrossScreens() override { kept_ = true; }
  bool keptAcrossScreens() const override { return kept_; }

  Device& device() const override;
  const std::shared_ptr<char>& lifeToken() const override { return alive_; }

  SceneGraph& graph() const { return graph_; }

 private:
  friend class SceneGraph;

  SceneGraph& graph_;
  std::string name_, tag_;
  bool activeSelf_ = true;
  bool hooksActive_ = false;  // the active state the components were last told about
  bool destroyed_ = false;
  bool kept_ = false;
  SceneNode* parent_ = nullptr;
  std::vector<std::unique_ptr<SceneNode>> children_;
  std::vector<std::unique_ptr<Component>> components_;
  Vec2 position_{}, size_{100, 100}, scale_{1, 1};
  float rotation_ = 0;
  std::shared_ptr<char> alive_ = std::make_shared<char>(0);
};

}  // namespace zx
