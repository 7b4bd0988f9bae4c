#pragma once
// Screens by name; a load waits for the frame's screen step.

#include <functional>
#include <map>
#include <optional>
#include <string>

#include "engine/scene_graph.h"
#include "platform/engine.h"

namespace zx {

class ScreenLoader final : public Screens {
 public:
  ScreenLoader(SceneGraph& graph, Device& device) : graph_(graph), device_(device) {}
  void registerScreen(std::string name, std::function<void(Device&)> build) override;
  void load(std::string_view name) override;
  const std::string& current() const override { return current_; }

  // The screen step: old screen's objects go (survivors stay), then the new screen is built.
  void runPending();

 private:
  SceneGraph& graph_;
  Device& device_;
  std::map<std::string, std::function<void(Device&)>, std::less<>> builders_;
  std::optional<std::string> pending_;
  std::string current_;
};

}  // namespace zx
