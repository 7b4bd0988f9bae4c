/*
 * Maps screen names to builder functions and switches screens in two steps. A load only notes a
 * known name; runPending later destroys the unkept roots, flushes them, and only then runs the
 * builder, so old and new objects do not mix.
 */
#include "engine/screen_loader.h"

#include <spdlog/spdlog.h>

#include "engine/guard.h"

namespace zx {

void ScreenLoader::registerScreen(std::string name, std::function<void(Device&)> build) {
  builders_.insert_or_assign(std::move(name), std::move(build));
}

void ScreenLoader::load(std::string_view name) {
  if (builders_.find(name) == builders_.end()) {
    spdlog::error("screen '{}' is not registered; staying on '{}'", name, current_);
    return;
  }
  pending_ = std::string(name);  // the last load of a frame wins
}

void ScreenLoader::runPending() {
  if (!pending_) return;
  // Cleared before the builder runs, so a load made by the builder stays pending for the next
  // runPending.
  const std::string name = std::move(*pending_);
  pending_.reset();
  auto it = builders_.find(name);
  if (it == builders_.end()) return;
  graph_.destroyUnkeptRoots();
  graph_.flushDestroyed();
  current_ = name;
  auto build = it->second;  // the builder may register screens
  guarded("screen builder", [&] { build(device_); });
}

}  // namespace zx
