// A steady frame allocates nothing: counted by replacing the global allocation functions of
// this test program (counting only while a test asks for it).
#include <atomic>
#include <cstdlib>
#include <new>

#include "engine_fixture.h"

namespace {
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};
}  // namespace

namespace {
[[gnu::noinline]] void* countedAlloc(std::size_t n) {
  if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
[[gnu::noinline]] void release(void* p) noexcept { std::free(p); }
}  // namespace

void* operator new(std::size_t n) { return countedAlloc(n); }
void* operator new[](std::size_t n) { return countedAlloc(n); }
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }

namespace zx::test {
namespace {

struct Mover : Component {
  void onUpdate(float dt) override { object().setPosition(object().position() + Vec2{dt, 0}); }
};

TEST(SteadyFrameTest, BusyFrameDoesNotAllocate) {
  headless::Runtime rt;
  auto& d = rt.add(config("steady"));
  auto& root = d.scene().create("root");
  for (int i = 0; i < 200; ++i) {
    auto& o = root.createChild("o");
    o.setPosition({static_cast<float>(i * 20), 0});
    o.add<Mover>();
    o.add<TriggerArea2D>().size = {5, 5};
  }
  int ticks = 0;
  d.scheduler().every(0, 0.05f, [&] { ++ticks; });
  d.tweens().value(0, 1, 1000.f, Ease::Linear, [](float) {});
  for (int i = 0; i < 30; ++i) rt.step();  // warm up: starts run, buffers reach their size
  allocations = 0;
  counting = true;
  for (int i = 0; i < 60; ++i) d.runFrame(1.f / 60);
  counting = false;
  EXPECT_EQ(allocations.load(), 0);
  EXPECT_GT(ticks, 30);
}

}  // namespace
}  // namespace zx::test
