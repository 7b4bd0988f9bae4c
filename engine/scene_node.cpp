// Scene object state, hierarchy queries and the 2D transform.
#include "engine/scene_node.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <spdlog/spdlog.h>

#include "engine/scene_graph.h"

namespace zx {
namespace {

// x' = a x + c y + tx, y' = b x + d y + ty: scale, then rotation, then translation, composed
// down the parent chain exactly as the renderer composes them.
struct Matrix {
  float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
  // Builds one node's own matrix. Example: 90 degrees with scale (2, 3) gives about a=0, b=2,
  // c=-3, d=0, so the local point (1, 0) lands 2 along y from position.
  static Matrix of(Vec2 position, float degrees, Vec2 scale) {
    const float r = degrees * std::numbers::pi_v<float> / 180.f;
    const float cs = degrees == 0 ? 1.f : std::cos(r), sn = degrees == 0 ? 0.f : std::sin(r);
    return {cs * scale.x, sn * scale.x, -sn * scale.y, cs * scale.y, position.x, position.y};
  }
  // The right operand is applied first: (A * B).apply(p) equals A.apply(B.apply(p)), so a parent
  // belongs on the left.
  Matrix operator*(const Matrix& o) const {
    return {a * o.a + c * o.b, b * o.a + d * o.b,        a * o.c + c * o.d,
            b * o.c + d * o.d, a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
  }
  Vec2 apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
  // Inverts apply: takes off the translation, then multiplies by the inverse 2x2 part. With a=2,
  // d=4, tx=10 and the rest 0, det is 8 and (14, 8) comes back as (2, 2).
  Vec2 unapply(Vec2 p) const {
    const float det = a * d - b * c;
    if (det == 0) return {0, 0};  // a zero scale collapses the space
    const float x = p.x - tx, y = p.y - ty;
    return {(d * x - c * y) / det, (-b * x + a * y) / det};
  }
};

// Recurses up to the root on every call; nothing is cached, so setters have nothing to invalidate,
// but the cost grows with depth.
Matrix worldMatrix(const SceneNode& n) {
  const Matrix local = Matrix::of(n.position(), n.rotation(), n.scale());
  auto* parent = static_cast<const SceneNode*>(n.parent());
  return parent ? worldMatrix(*parent) * local : local;
}

float safeDiv(float a, float b) { return b == 0 ? 0 : a / b; }

}  // namespace

SceneNode::SceneNode(SceneGraph& graph, std::string name) : graph_(graph), name_(std::move(name)) {}

SceneNode::~SceneNode() = default;

bool SceneNode::activeInHierarchy() const {
  for (const SceneNode* n = this; n; n = n->parent_)
    if (!n->activeSelf_) return false;
  return true;
}

// The flag is stored before the graph is told, so refreshActive sees the new state. Setting the
// same value again triggers no refresh.
void SceneNode::setActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  graph_.refreshActive(*this);
}

// A null parent makes this node a root. All refusals come before any change, so a refused call
// leaves the node as it was.
void SceneNode::setParent(SceneObject* parent, bool keepWorldPosition) {
  auto* target = static_cast<SceneNode*>(parent);
  if (target == parent_ || destroyed_) return;  // a destroyed object goes where it is
  if (target && &target->graph_ != &graph_) {
    spdlog::error("setParent: '{}' and '{}' live on different devices", name_, target->name_);
    return;
  }
  // The walk starts at the target itself, so it also catches a node being parented to itself. A
  // cycle would make every walk up parent_ endless.
  for (const SceneNode* n = target; n; n = n->parent_) {
    if (n == this) {
      spdlog::error("setParent: '{}' cannot become a child of its own descendant", name_);
      return;
    }
  }
  // Must be read before reparent, because these values are computed through the old parent chain.
  const Vec2 world = worldPosition(), worldS = worldScale();
  const float worldR = worldRotation();
  graph_.reparent(*this, target);
  if (keepWorldPosition) {
    const Vec2 ps = target ? target->worldScale() : Vec2{1, 1};
    const float pr = target ? target->worldRotation() : 0.f;
    // Undoes the new parent's share: world scale 6 under a parent of 2 becomes 3, world rotation
    // 90 under 30 becomes 60. A parent scale of zero gives 0 instead of a division by zero.
    scale_ = {safeDiv(worldS.x, ps.x), safeDiv(worldS.y, ps.y)};
    rotation_ = worldR - pr;
    position_ = worldToParent(world);
  }
  // The new ancestors may be inactive where the old ones were not, or the reverse.
  graph_.refreshActive(*this);
}

SceneObject* SceneNode::child(size_t index) const {
  return index < children_.size() ? children_[index].get() : nullptr;
}

// The const_cast only satisfies siblingsOf, which takes a mutable node; the list is just read
// here.
int SceneNode::siblingIndex() const {
  auto& list = graph_.siblingsOf(const_cast<SceneNode&>(*this));
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].get() == this) return static_cast<int>(i);
  return -1;
}

// Out-of-range indexes are clamped: a negative one moves the node to the front, a large one to the
// end.
void SceneNode::setSiblingIndex(int index) {
  auto& list = graph_.siblingsOf(*this);
  const int from = siblingIndex();
  if (from < 0 || list.empty()) return;
  const int to = std::clamp(index, 0, static_cast<int>(list.size()) - 1);
  if (from == to) return;
  auto first = list.begin();
  // Rotating only the span between both places keeps the others in order. In A B C D, moving A to
  // 2 gives B C A D; moving D to 1 gives A D B C.
  if (from < to)
    std::rotate(first + from, first + from + 1, first + to + 1);
  else
    std::rotate(first + to, first + from, first + from + 1);
}

SceneObject& SceneNode::createChild(std::string name) {
  return graph_.createNode(std::move(name), this);
}

// Takes the first live match at each level and never backtracks: with two children of the same
// name, only the first is searched for the rest of the path. A trailing slash is ignored, and an
// empty path yields null.
SceneObject* SceneNode::findChild(std::string_view path) const {
  const SceneNode* at = this;
  while (!path.empty()) {
    const size_t slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    const SceneNode* next = nullptr;
    for (auto& c : at->children_)
      if (!c->destroyed_ && c->name_ == part) {
        next = c.get();
        break;
      }
    if (!next) return nullptr;
    at = next;
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  }
  return at == this ? nullptr : const_cast<SceneNode*>(at);
}

// Depth first, so a match deep under an early child wins over a direct child later in the list. A
// destroyed child hides its whole subtree.
SceneObject* SceneNode::findDescendant(std::string_view name) const {
  for (auto& c : children_) {
    if (c->destroyed_) continue;
    if (c->name_ == name) return c.get();
    if (auto* found = c->findDescendant(name)) return found;
  }
  return nullptr;
}

Vec2 SceneNode::worldPosition() const {
  return parent_ ? parent_->localToWorld(position_) : position_;
}

Vec2 SceneNode::worldScale() const {
  if (!parent_) return scale_;
  const Vec2 p = parent_->worldScale();
  return {p.x * scale_.x, p.y * scale_.y};
}

float SceneNode::worldRotation() const {
  return parent_ ? parent_->worldRotation() + rotation_ : rotation_;
}

Vec2 SceneNode::localToWorld(Vec2 local) const { return worldMatrix(*this).apply(local); }

Vec2 SceneNode::worldToLocal(Vec2 world) const { return worldMatrix(*this).unapply(world); }

Vec2 SceneNode::worldToParent(Vec2 world) const {
  return parent_ ? parent_->worldToLocal(world) : world;
}

// The component must not be null. It is attached and stored before the graph hears of it; ref
// stays valid because moving the unique_ptr does not move the object.
Component& SceneNode::addComponent(std::unique_ptr<Component> component) {
  Component& ref = *component;
  ref.attachTo(*this);
  components_.push_back(std::move(component));
  graph_.componentAttached(*this, ref);
  return ref;
}

Component* SceneNode::component(size_t index) const {
  return index < components_.size() ? components_[index].get() : nullptr;
}

void SceneNode::removeComponent(Component& component) { graph_.requestRemove(*this, component); }

void SceneNode::destroy() { graph_.requestDestroy(*this); }

Device& SceneNode::device() const { return graph_.device(); }

}  // namespace zx
