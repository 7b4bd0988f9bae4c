// Component lifecycle, per-frame updates and deferred destruction.
#include "engine/scene_graph.h"

#include <algorithm>
#include <cassert>

#include <spdlog/spdlog.h>

#include "engine/guard.h"

namespace zx {
namespace {

// Gathers breadth-first, with `out` doubling as the queue: a root A with children B and C, and D
// under B, gives A, B, C, D. Parents therefore precede their children, which the hook loops rely
// on. Starting at `first` lets several roots share one list, and the index loop survives the
// vector growing under it.
void collectSubtree(SceneNode& top, std::vector<SceneNode*>& out, auto&& childrenOf) {
  const size_t first = out.size();
  out.push_back(&top);
  for (size_t i = first; i < out.size(); ++i)
    for (auto& c : childrenOf(*out[i])) out.push_back(c.get());
}

}  // namespace

SceneGraph::SceneGraph(Device& device) : device_(device) {
  updateWalk_.reserve(256);
  pendingDestroy_.reserve(64);
}

SceneGraph::~SceneGraph() = default;

SceneObject& SceneGraph::create(std::string name, SceneObject* parent) {
  auto* node = static_cast<SceneNode*>(parent);
  if (node && &node->graph() != this) {
    spdlog::error("create '{}': the parent lives on another device; making a root", name);
    node = nullptr;
  }
  return createNode(std::move(name), node);
}

SceneObject* SceneGraph::root(size_t index) const {
  return index < roots_.size() ? roots_[index].get() : nullptr;
}

// With a path, the first segment names a root and the rest goes to its findChild(): "A/B/C" looks
// for "B/C" under a root "A", trying the next root of that name if the first has no match. A plain
// name checks every root before descending, so a root wins over a deeper object of the same name.
// Objects awaiting the flush are skipped at root level.
SceneObject* SceneGraph::find(std::string_view nameOrPath) const {
  const size_t slash = nameOrPath.find('/');
  if (slash != std::string_view::npos) {
    const std::string_view first = nameOrPath.substr(0, slash);
    for (auto& r : roots_)
      if (!r->isDestroyed() && r->name() == first)
        if (auto* found = r->findChild(nameOrPath.substr(slash + 1))) return found;
    return nullptr;
  }
  for (auto& r : roots_)
    if (!r->isDestroyed() && r->name() == nameOrPath) return r.get();
  for (auto& r : roots_)
    if (!r->isDestroyed())
      if (auto* found = r->findDescendant(nameOrPath)) return found;
  return nullptr;
}

SceneObject* SceneGraph::findWithTag(std::string_view tag) const {
  std::vector<SceneNode*> all;
  for (auto& r : roots_)
    collectSubtree(
        *r, all, [](SceneNode & n) -> auto& { return n.children_; });
  for (auto* n : all)
    if (!n->isDestroyed() && n->tag() == tag) return n;
  return nullptr;
}

std::vector<SceneObject*> SceneGraph::findAllWithTag(std::string_view tag) const {
  std::vector<SceneNode*> all;
  for (auto& r : roots_)
    collectSubtree(
        *r, all, [](SceneNode & n) -> auto& { return n.children_; });
  std::vector<SceneObject*> out;
  for (auto* n : all)
    if (!n->isDestroyed() && n->tag() == tag) out.push_back(n);
  return out;
}

// An object made under a destroyed parent is born destroyed, so refreshActive() returns at once
// and the object is freed with that parent. Otherwise refreshActive() sets hooksActive_, so that
// components attached later get their hooks straight away.
SceneNode& SceneGraph::createNode(std::string name, SceneNode* parent) {
  auto owned = std::make_unique<SceneNode>(*this, std::move(name));
  SceneNode& node = *owned;
  node.parent_ = parent;
  if (parent && parent->destroyed_) node.destroyed_ = true;
  siblingsOf(node).push_back(std::move(owned));
  refreshActive(node);
  return node;
}

std::vector<std::unique_ptr<SceneNode>>& SceneGraph::siblingsOf(SceneNode& node) {
  return node.parent_ ? node.parent_->children_ : roots_;
}

void SceneGraph::reparent(SceneNode& node, SceneNode* parent) {
  // siblingsOf() goes by parent_, so the old list must be looked up before parent_ changes and the
  // new one after. The node becomes the last child there, and its active state is not refreshed
  // here.
  auto& from = siblingsOf(node);
  auto it = std::find_if(from.begin(), from.end(), [&](auto& p) { return p.get() == &node; });
  assert(it != from.end());
  auto owned = std::move(*it);
  from.erase(it);
  node.parent_ = parent;
  siblingsOf(node).push_back(std::move(owned));
  if (parent && parent->destroyed_) markDestroyed(node);  // goes with its new parent
}

void SceneGraph::componentAttached(SceneNode& node, Component& component) {
  if (node.destroyed_) component.engineState().destroyed = true;
  // Listeners hear of the component before its first hook runs. One attached to a destroyed object
  // gets no onCreate, and so no onDestroy later.
  for (auto* l : listeners_) l->componentAdded(component);
  applyComponentState(node, component);
}

// Brings one component's hooks in line with its object's active state and its enabled flag.
// Hooks may change that state again; each step re-reads it.
void SceneGraph::applyComponentState(SceneNode& node, Component& component) {
  auto& st = component.engineState();
  if (st.destroyed) return;  // onDisable and onDestroy come with the flush
  if (node.hooksActive_ && !st.created) {
    // Flags are set before the hook they stand for, so a hook that toggles its own state and
    // re-enters this method cannot run twice. Taking the order number first also gives components
    // created inside onCreate later numbers than their creator.
    st.created = true;
    st.creationOrder = nextCreationOrder_++;
    guarded("onCreate", [&] { component.onCreate(); });
    if (st.destroyed) return;
  }
  // Read only after onCreate, which may have disabled the component: in that case neither onEnable
  // nor onDisable is called.
  const bool want = node.hooksActive_ && component.enabled();
  if (want && !st.enabledNotified) {
    st.enabledNotified = true;
    joinUpdateWalk(component);
    guarded("onEnable", [&] { component.onEnable(); });
  } else if (!want && st.enabledNotified) {
    st.enabledNotified = false;
    leaveUpdateWalk(component);
    guarded("onDisable", [&] { component.onDisable(); });
  }
}

// Propagates an active change from `node` down, parent before children. Children are walked
// from a snapshot because hooks may add, move or destroy them.
void SceneGraph::refreshActive(SceneNode& node) {
  if (node.destroyed_) return;
  const bool want = node.activeInHierarchy();
  // An unchanged node ends the descent, since the state below it depends on the change coming from
  // here.
  if (want == node.hooksActive_) return;
  node.hooksActive_ = want;
  for (size_t i = 0; i < node.components_.size(); ++i) {
    applyComponentState(node, *node.components_[i]);
    if (node.hooksActive_ != want) return;  // a hook flipped it back and already propagated
  }
  std::vector<SceneNode*> kids;
  kids.reserve(node.children_.size());
  for (auto& c : node.children_) kids.push_back(c.get());
  // The pointers in the snapshot stay valid because destroying only marks an object until the
  // flush. A child moved elsewhere by a hook is no longer this node's to refresh.
  for (auto* k : kids)
    if (k->parent_ == &node) refreshActive(*k);
}

// Marks the whole subtree at once, so lookups and updates pass over it from now on, while the
// memory and the closing hooks wait for the flush.
void SceneGraph::markDestroyed(SceneNode& node) {
  std::vector<SceneNode*> sub;
  collectSubtree(
      node, sub, [](SceneNode & n) -> auto& { return n.children_; });
  for (auto* n : sub) {
    n->destroyed_ = true;
    for (auto& c : n->components_) c->engineState().destroyed = true;
  }
}

void SceneGraph::requestDestroy(SceneNode& node) {
  if (node.destroyed_) return;
  markDestroyed(node);
  pendingDestroy_.push_back({&node, node.alive_});
}

void SceneGraph::requestRemove(SceneNode& node, Component& component) {
  auto& st = component.engineState();
  if (st.destroyed || node.destroyed_) return;
  st.destroyed = true;
  pendingRemove_.push_back({&node, &component});
}

// The walk is sorted by creation order, and holes keep their order number, so the binary search
// stays valid in the middle of a walk.
std::vector<SceneGraph::WalkEntry>::iterator SceneGraph::walkPlaceOf(uint64_t order) {
  return std::lower_bound(updateWalk_.begin(), updateWalk_.end(), order,
                          [](const WalkEntry& e, uint64_t o) { return e.order < o; });
}

void SceneGraph::joinUpdateWalk(Component& component) {
  auto& st = component.engineState();
  if (st.inUpdateWalk || st.keepsBaseUpdate) return;
  st.inUpdateWalk = true;
  auto it = walkPlaceOf(st.creationOrder);
  if (it != updateWalk_.end() && it->order == st.creationOrder) {
    it->component = &component;  // back into the hole it left during this walk
    return;
  }
  const auto at = static_cast<size_t>(it - updateWalk_.begin());
  updateWalk_.insert(it, {st.creationOrder, &component});
  // Keeps walkAt_ on the component now running: with walkAt_ at 3 and an insertion at 1, that
  // component moves to 4. Without the step it would be updated a second time.
  if (walking_ && at <= walkAt_) ++walkAt_;
}

void SceneGraph::leaveUpdateWalk(Component& component) {
  auto& st = component.engineState();
  if (!st.inUpdateWalk) return;
  st.inUpdateWalk = false;
  auto it = walkPlaceOf(st.creationOrder);
  assert(it != updateWalk_.end() && it->component == &component);
  // Erasing during the walk would shift later entries down and make the loop skip one, so the
  // entry is only emptied; runUpdates() removes the holes at the end.
  if (walking_) {
    it->component = nullptr;
    walkHasHoles_ = true;
  } else {
    updateWalk_.erase(it);
  }
}

size_t SceneGraph::updatingCount() const {
  return static_cast<size_t>(std::count_if(updateWalk_.begin(), updateWalk_.end(),
                                           [](const WalkEntry& e) { return e.component; }));
}

void SceneGraph::runUpdates(float dt) {
  // Components created during this step get their first update next frame; one enabled again
  // during it updates now if its place comes after the current one.
  const uint64_t createdBefore = nextCreationOrder_;
  walking_ = true;
  // Entries are sorted, so the first one at or above createdBefore ends the walk. If the next
  // number was 5 at the start, a component created by a hook gets 5 and waits for the next frame.
  for (walkAt_ = 0; walkAt_ < updateWalk_.size() && updateWalk_[walkAt_].order < createdBefore;
       ++walkAt_) {
    Component* c = updateWalk_[walkAt_].component;
    if (!c) continue;
    auto& st = c->engineState();
    if (st.destroyed) continue;
    // Components already known to override onUpdate have started too, so they skip the checks
    // below.
    if (st.overridesUpdate) {
      guarded("onUpdate", [&] { c->onUpdate(dt); });
      continue;
    }
    if (!st.started) {
      st.started = true;
      guarded("onStart", [&] { c->onStart(); });
      // onStart may have destroyed or disabled the component. `started` stays set, so when enabled
      // again it goes directly to its first update.
      if (st.destroyed || !st.enabledNotified) continue;
    }
    // Its first update tells whether it overrides onUpdate at all.
    updating_ = c;
    guarded("onUpdate", [&] { c->onUpdate(dt); });
    // baseUpdateReached() clears updating_ when the base version runs, so a pointer still set
    // means an override ran. An override that throws also leaves it set and stays in the walk.
    if (updating_) {
      st.overridesUpdate = true;
    } else {
      st.keepsBaseUpdate = true;  // started already, so it never needs the walk again
      leaveUpdateWalk(*c);
    }
  }
  updating_ = nullptr;
  walking_ = false;
  if (walkHasHoles_) {
    std::erase_if(updateWalk_, [](const WalkEntry& e) { return !e.component; });
    walkHasHoles_ = false;
  }
}

void SceneGraph::baseUpdateReached(Component& component) {
  // Only the engine's own call counts: game code calling another component's onUpdate does not.
  if (&component == updating_) updating_ = nullptr;
}

bool SceneGraph::flushPending() {
  bool any = false;
  std::vector<std::pair<SceneNode*, std::weak_ptr<char>>> batch;
  // Hooks may destroy more; a few rounds settle it, the rest waits for the next flush.
  for (int round = 0; round < 16 && (!pendingDestroy_.empty() || !pendingRemove_.empty());
       ++round) {
    any = true;
    // Removals go before objects because pendingRemove_ holds plain pointers with no token: each
    // must be used while its object still exists.
    freeRemovedComponents();
    // Swapping leaves pendingDestroy_ empty for requests made by hooks, so they go to the next
    // round and never disturb the loop over `batch`.
    batch.swap(pendingDestroy_);
    for (auto& [node, alive] : batch)
      if (!alive.expired()) freeSubtree(*node);
    batch.clear();
  }
  return any;
}

void SceneGraph::freeRemovedComponents() {
  // Taken out first, so removals requested by the hooks below queue for a later round. Memory is
  // freed in a second loop, which lets a hook still reach another component removed in the same
  // batch.
  auto removals = std::move(pendingRemove_);
  pendingRemove_.clear();
  for (auto& removal : removals) {
    Component* component = removal.second;  // a plain name: lambdas below capture it
    auto& st = component->engineState();
    if (st.enabledNotified) {
      st.enabledNotified = false;
      leaveUpdateWalk(*component);
      guarded("onDisable", [&] { component->onDisable(); });
    }
    if (st.created) guarded("onDestroy", [&] { component->onDestroy(); });
    for (auto* l : listeners_) l->componentDying(*component);
  }
  for (auto& [node, component] : removals)
    std::erase_if(node->components_, [gone = component](auto& c) { return c.get() == gone; });
}

// Hooks first (onDisable for the whole subtree, then onDestroy), then listeners drop their
// references, then the memory goes.
void SceneGraph::freeSubtree(SceneNode& top) {
  std::vector<SceneNode*>& dying = dying_;
  dying.clear();
  collectSubtree(
      top, dying, [](SceneNode & n) -> auto& { return n.children_; });
  // Everything is marked before any hook runs, so applyComponentState() ignores these components
  // and a hook cannot enable part of a dying subtree again.
  for (auto* n : dying) {
    n->destroyed_ = true;
    n->hooksActive_ = false;
    for (auto& c : n->components_) c->engineState().destroyed = true;
  }
  for (auto* n : dying)
    for (size_t i = 0; i < n->components_.size(); ++i) {
      Component& c = *n->components_[i];
      // onDisable answers only an onEnable that was delivered, just as onDestroy below answers
      // only an onCreate.
      if (c.engineState().enabledNotified) {
        c.engineState().enabledNotified = false;
        leaveUpdateWalk(c);
        guarded("onDisable", [&] { c.onDisable(); });
      }
    }
  for (auto* n : dying)
    for (size_t i = 0; i < n->components_.size(); ++i) {
      Component& c = *n->components_[i];
      if (c.engineState().created) guarded("onDestroy", [&] { c.onDestroy(); });
    }
  // A hook may have added children or components to a dying object: they go too.
  dying.clear();
  collectSubtree(
      top, dying, [](SceneNode & n) -> auto& { return n.children_; });
  for (auto* n : dying) {
    n->destroyed_ = true;
    for (auto& c : n->components_) {
      c->engineState().destroyed = true;
      leaveUpdateWalk(*c);
      for (auto* l : listeners_) l->componentDying(*c);
    }
  }
  for (auto* l : listeners_) l->objectsDying(dying);
  auto& siblings = siblingsOf(top);
  auto it =
      std::find_if(siblings.begin(), siblings.end(), [&](auto& p) { return p.get() == &top; });
  if (it == siblings.end()) return;
  // Taking ownership out of the list before erasing means the subtree is freed on return, when
  // neither the sibling list nor `dying` refers to it any more.
  auto owned = std::move(*it);
  siblings.erase(it);
  dying.clear();
}

// Only requests the destruction; hooks and freeing come with the next flush.
void SceneGraph::destroyUnkeptRoots() {
  std::vector<SceneNode*> roots;
  for (auto& r : roots_)
    if (!r->kept_) roots.push_back(r.get());
  for (auto* r : roots) requestDestroy(*r);
}

void SceneGraph::destroyAll() {
  // Closing hooks may create new roots, so the sweep repeats up to 8 times. Roots still left are
  // then dropped without this class calling their hooks, after the lists that point into them are
  // emptied.
  for (int round = 0; round < 8 && !roots_.empty(); ++round) {
    std::vector<SceneNode*> roots;
    for (auto& r : roots_) roots.push_back(r.get());
    for (auto* r : roots) requestDestroy(*r);
    flushDestroyed();
  }
  pendingDestroy_.clear();
  pendingRemove_.clear();
  updateWalk_.clear();
  roots_.clear();
}

void SceneGraph::notifyApplicationPause(bool paused) {
  // Over a snapshot: a hook may create or destroy objects (destruction waits for the flush).
  std::vector<SceneNode*> all;
  for (auto& r : roots_)
    collectSubtree(
        *r, all, [](SceneNode & n) -> auto& { return n.children_; });
  for (SceneNode* n : all) {
    // Checked at each object's turn, since a hook earlier in the list may have destroyed or
    // deactivated it.
    if (n->destroyed_ || !n->hooksActive_) continue;
    const size_t count = n->components_.size();  // components added by a hook wait
    for (size_t i = 0; i < count && i < n->components_.size(); ++i) {
      Component& c = *n->components_[i];
      const auto& st = c.engineState();
      if (!st.created || st.destroyed || !c.enabled()) continue;
      guarded("onApplicationPause", [&] { c.onApplicationPause(paused); });
    }
  }
}

}  // namespace zx
