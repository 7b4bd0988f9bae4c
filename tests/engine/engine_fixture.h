/*
 * Gives engine tests a device they step by hand and a log of strings to compare with the expected
 * order of events. A test builds objects with make, adds a Recorder, steps with frame and matches
 * entries such as "o:start".
 */
#pragma once
// A runtime with one device, and a component that writes down every hook it gets.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/headless/headless.h"

namespace zx::test {

using Log = std::vector<std::string>;

inline DeviceConfig config(std::string name, uint64_t seed = 1, std::string dataDir = "") {
  DeviceConfig c;
  c.name = std::move(name);
  c.seed = seed;
  c.dataDir = std::move(dataDir);
  return c;
}

class Recorder : public Component {
 public:
  Recorder(Log& log, std::string name) : log_(log), name_(std::move(name)) {}
  void onCreate() override { note("create"); }
  void onEnable() override { note("enable"); }
  void onStart() override { note("start"); }
  // Updates are counted and not logged, so an expected log does not depend on how many frames ran.
  void onUpdate(float dt) override {
    ++updates;
    lastDt = dt;
  }
  void onDisable() override { note("disable"); }
  void onDestroy() override { note("destroy"); }
  int updates = 0;
  float lastDt = -1;

 private:
  void note(const char* what) { log_.push_back(name_ + ":" + what); }
  Log& log_;
  std::string name_;
};

class EngineTest : public ::testing::Test {
 protected:
  EngineTest() : device(runtime.add(config("one"))) {}
  void frame(int n = 1) {
    for (int i = 0; i < n; ++i) runtime.step();
  }
  SceneObject& make(std::string name, SceneObject* parent = nullptr) {
    return device.scene().create(std::move(name), parent);
  }

  Log log;  // first: the runtime's teardown still writes to it
  // Must stay above device, which the constructor binds to what runtime.add returns.
  headless::Runtime runtime;
  EngineDevice& device;
};

}  // namespace zx::test
