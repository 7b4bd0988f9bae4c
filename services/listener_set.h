#pragma once
// Unowned listeners called in the order they were added. Safe against changes during a
// dispatch: a listener removed meanwhile is skipped, one added meanwhile waits for the next.

#include <algorithm>
#include <vector>

namespace zx::services {

template <class Listener>
class ListenerSet {
 public:
  void add(Listener& listener) {
    if (std::find(items_.begin(), items_.end(), &listener) == items_.end())
      items_.push_back(&listener);
  }
  void remove(Listener& listener) {
    auto it = std::find(items_.begin(), items_.end(), &listener);
    if (it == items_.end()) return;
    if (depth_ > 0)
      *it = nullptr;  // compacted once the outermost dispatch ends
    else
      items_.erase(it);
  }
  size_t size() const {
    return static_cast<size_t>(
        std::count_if(items_.begin(), items_.end(), [](auto* l) { return l; }));
  }

  template <class Fn>
  void forEach(Fn&& fn) {
    struct Depth {
      ListenerSet& set;
      explicit Depth(ListenerSet& s) : set(s) { ++set.depth_; }
      ~Depth() {
        if (--set.depth_ == 0) std::erase(set.items_, nullptr);
      }
    } depth(*this);
    const size_t n = items_.size();
    for (size_t i = 0; i < n; ++i)
      if (Listener* l = items_[i]) fn(*l);
  }

 private:
  std::vector<Listener*> items_;
  int depth_ = 0;
};

}  // namespace zx::services
