// One engine frame of a busy scene: 1,000 active objects with a per-frame component and 200
// pending timed calls that re-arm themselves, so the load is the same every frame. A second
// scene looks like a real screen: mostly images, texts and buttons that never update.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/headless/headless.h"
#include "engine/scene_graph.h"

namespace {

class Spinner : public zx::Component {
 public:
  void onUpdate(float dt) override {
    angle_ += 90 * dt;
    object().setRotation(angle_);
  }

 private:
  float angle_ = 0;
};

struct Rearm {
  zx::Device* device;
  float delay;
  int* fired;
  void operator()() const {
    ++*fired;
    device->scheduler().after(delay, *this);
  }
};

void BM_EngineFrame(benchmark::State& state) {
  zx::headless::Runtime runtime;
  zx::EngineDevice& device = runtime.add({});
  auto& root = device.scene().create("Board");
  for (int i = 0; i < 1000; ++i) {
    auto& o = root.createChild("o" + std::to_string(i));
    o.add<Spinner>();
  }
  int fired = 0;
  for (int i = 0; i < 200; ++i) {
    const float delay = 0.05f + 0.01f * static_cast<float>(i % 100);
    device.scheduler().after(delay, Rearm{&device, delay, &fired});
  }
  for (int i = 0; i < 10; ++i) device.runFrame(1.f / 60);  // every onStart done
  for (auto _ : state) device.runFrame(1.f / 60);
  state.counters["calls_pending"] = static_cast<double>(device.scheduler().pendingCount());
  state.counters["calls_per_frame"] =
      benchmark::Counter(static_cast<double>(fired), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_EngineFrame)->Unit(benchmark::kMicrosecond);

// 1,000 objects carrying widgets only (an image and a text each, a button on every tenth) and
// 100 with a per-frame component: what a board screen holds.
void BM_EngineFrameMostlyWidgets(benchmark::State& state) {
  zx::headless::Runtime runtime;
  zx::EngineDevice& device = runtime.add({});
  auto& root = device.scene().create("Board");
  for (int i = 0; i < 1000; ++i) {
    auto& o = root.createChild("w" + std::to_string(i));
    o.add<zx::Image>();
    o.add<zx::Text>().text = "label";
    if (i % 10 == 0) o.add<zx::Button>();
  }
  for (int i = 0; i < 100; ++i) root.createChild("s" + std::to_string(i)).add<Spinner>();
  for (int i = 0; i < 10; ++i) device.runFrame(1.f / 60);
  for (auto _ : state) device.runFrame(1.f / 60);
}
BENCHMARK(BM_EngineFrameMostlyWidgets)->Unit(benchmark::kMicrosecond);

// A match screen's hidden parts: 1,000 objects hidden before their first frame (dialogs, badges,
// questions), each with widgets and a per-frame component, next to 20 that update.
void BM_EngineFrameManyHidden(benchmark::State& state) {
  zx::headless::Runtime runtime;
  zx::EngineDevice& device = runtime.add({});
  auto& root = device.scene().create("Board");
  for (int i = 0; i < 1000; ++i) {
    auto& o = root.createChild("h" + std::to_string(i));
    o.add<zx::Image>();
    o.add<zx::Text>().text = "label";
    o.add<Spinner>();
    o.setActive(false);
  }
  for (int i = 0; i < 20; ++i) root.createChild("s" + std::to_string(i)).add<Spinner>();
  for (int i = 0; i < 10; ++i) device.runFrame(1.f / 60);
  for (auto _ : state) device.runFrame(1.f / 60);
  state.counters["updating"] =
      static_cast<double>(static_cast<zx::SceneGraph&>(device.scene()).updatingCount());
}
BENCHMARK(BM_EngineFrameManyHidden)->Unit(benchmark::kMicrosecond);

// 120 trigger areas (a full board of pawns and squares), a few of them moving every frame.
void BM_TriggerAreas(benchmark::State& state) {
  zx::headless::Runtime runtime;
  zx::EngineDevice& device = runtime.add({});
  std::vector<zx::SceneObject*> movers;
  for (int i = 0; i < 120; ++i) {
    auto& o = device.scene().create("a" + std::to_string(i));
    o.setPosition(
        {static_cast<float>((i % 12) * 80 - 440), static_cast<float>((i / 12) * 80 - 400)});
    auto& area = o.add<zx::TriggerArea2D>();
    area.size = {60, 60};
    area.addEnterHandler([](zx::TriggerArea2D&) {});
    if (i % 8 == 0) movers.push_back(&o);
  }
  float t = 0;
  for (auto _ : state) {
    t += 1.f / 60;
    for (auto* m : movers) m->setPosition(m->position() + zx::Vec2{std::sin(t) * 3, 0});
    device.runFrame(1.f / 60);
  }
}
BENCHMARK(BM_TriggerAreas)->Unit(benchmark::kMicrosecond);

}  // namespace
