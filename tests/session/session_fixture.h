#pragma once
// One headless device with the in-memory backend logged in as "me"; the test body runs inside
// the device's scope, and step() delivers the backend's answers.

#include <gtest/gtest.h>

#include <memory>

#include "engine/headless/headless.h"
#include "platform/backend.h"
#include "tests/support/fake_backend.h"

namespace zx {

inline DeviceConfig deviceConfig(std::string name, uint64_t seed) {
  DeviceConfig c;
  c.name = std::move(name);
  c.seed = seed;
  return c;
}

class SessionTest : public ::testing::Test {
 protected:
  SessionTest()
      : device(runtime.add(deviceConfig("phone", 7))),
        backend(std::make_shared<testing::FakeBackend>()),
        scope(std::make_unique<DeviceScope>(device)) {
    device.provide<Backend>(backend);
    backend->loginAs("me");
  }

  void step(int frames = 1) {
    for (int i = 0; i < frames; ++i) runtime.step();
  }

  static PictureRef picture(const std::string& name) {
    return std::make_shared<Picture>(name, 1, 1, std::vector<uint32_t>{0xffffffffu});
  }

  headless::Runtime runtime;
  EngineDevice& device;
  std::shared_ptr<testing::FakeBackend> backend;
  std::unique_ptr<DeviceScope> scope;
};

inline UserData userData(std::initializer_list<std::pair<const char*, const char*>> values) {
  UserData out;
  for (auto [k, v] : values) out[k].value = v;
  return out;
}

}  // namespace zx
