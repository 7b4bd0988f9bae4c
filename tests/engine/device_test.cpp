// Several devices in one process: separate state, and each one's callbacks on its own frame.
#include <thread>

#include "engine_fixture.h"

namespace zx::test {
namespace {

// A slot holds one instance per device, made with these defaults the first time it is asked for,
// so b still reads 0 coins after a's are set to 5.
struct Session {
  int coins = 0;
  std::string seenDevice;
};

TEST(DeviceTest, TwoDevicesKeepSeparateState) {
  headless::Runtime rt;
  auto& a = rt.add(config("a", 7));
  auto& b = rt.add(config("b", 7));
  a.slot<Session>().coins = 5;
  EXPECT_EQ(b.slot<Session>().coins, 0);
  a.prefs().setInt("k", 1);
  EXPECT_FALSE(b.prefs().hasKey("k"));
  // Same seed, separate sources: drawing on one does not move the other.
  const int first = a.random().range(0, 1000000);
  // The extra draw on a would shift a source that both devices shared. b's first number then could
  // not match a's first, although both were seeded with 7.
  a.random().range(0, 1000000);
  EXPECT_EQ(b.random().range(0, 1000000), first);

  int ranA = 0, ranB = 0;
  a.scheduler().after(0.1f, [&] { ++ranA; });
  b.scheduler().after(0.1f, [&] { ++ranB; });
  a.post([&] { ++ranA; });
  b.post([&] { ++ranB; });
  b.tweens().value(0, 1, 0, Ease::Linear, [&](float) { ++ranB; });
  // Twenty frames of 1/60 s make about 0.33 s, enough for a's 0.1 s call and its posted callback.
  // runFrame steps this one device and not the runtime, so b's queue, calls and tweens stand
  // still.
  for (int i = 0; i < 20; ++i) a.runFrame(1.f / 60);  // only a steps
  EXPECT_EQ(ranA, 2);
  EXPECT_EQ(ranB, 0);
  // The runtime steps both devices. On b the posted callback, the 0.1 s call and the zero-length
  // tween each run once, which makes 3.
  rt.advance(0.2);
  EXPECT_EQ(ranB, 3);
}

TEST(DeviceTest, CurrentDeviceIsTheOneRunning) {
  headless::Runtime rt;
  auto& a = rt.add(config("a"));
  auto& b = rt.add(config("b"));
  std::vector<std::string> seen;
  // The callback names no device itself but asks for the current one while it runs. The log
  // therefore shows which device the runtime had set for each frame, in the order the devices were
  // added.
  for (auto* d : {&a, &b}) d->scheduler().after(0, [&] { seen.push_back(currentDevice().name()); });
  EXPECT_FALSE(hasCurrentDevice());
  rt.step();
  EXPECT_EQ(seen, (std::vector<std::string>{"a", "b"}));
  {
    DeviceScope scope(b);
    EXPECT_EQ(&currentDevice(), &b);
    {
      // Scopes nest: the inner one puts b back when it ends, and the outer one leaves no device
      // current.
      DeviceScope inner(a);
      EXPECT_EQ(&currentDevice(), &a);
    }
    EXPECT_EQ(&currentDevice(), &b);
  }
  EXPECT_FALSE(hasCurrentDevice());
}

TEST(DeviceTest, CurrentDeviceWithoutOneIsAProgrammerError) {
  // EXPECT_DEATH runs the call in a child process and matches its error output, so the abort does
  // not end the test run.
  EXPECT_DEATH(currentDevice(), "no device");
}

TEST(DeviceTest, PostFromAnotherThreadRunsOnTheNextFrame) {
  headless::Runtime rt;
  auto& a = rt.add({});
  std::thread::id ranOn;
  int ran = 0;
  std::thread net([&] {
    for (int i = 0; i < 100; ++i)
      a.post([&] {
        ++ran;
        ranOn = std::this_thread::get_id();
      });
  });
  // The join orders all 100 posts before the step. The callbacks change ran and ranOn without a
  // lock, which works because they run on the stepping thread and not on the posting one.
  net.join();
  EXPECT_EQ(ran, 0);
  rt.step();
  EXPECT_EQ(ran, 100);
  EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST(DeviceTest, PostedDuringFrameWaitsForTheNext) {
  headless::Runtime rt;
  auto& a = rt.add({});
  int ran = 0;
  // The inner post is made while the posted callbacks are being run. Were it taken in the same
  // frame, a callback that posts itself again would keep the frame from ending.
  a.post([&] { a.post([&] { ++ran; }); });
  rt.step();
  EXPECT_EQ(ran, 0);
  rt.step();
  EXPECT_EQ(ran, 1);
}

TEST(DeviceTest, SlotsAndServicesGoWithTheDevice) {
  struct Probe {
    std::function<void()> onEnd;
    ~Probe() {
      if (onEnd) onEnd();
    }
  };
  struct Service {
    virtual ~Service() = default;
  };
  Log order;
  {
    headless::Runtime rt;
    auto& a = rt.add({});
    a.slot<Probe>().onEnd = [&] { order.push_back("slot"); };
    struct Svc : Service {
      Log* order;
      ~Svc() override { order->push_back("service"); }
    };
    auto svc = std::make_shared<Svc>();
    svc->order = &order;
    a.provide<Service>(svc);
    // The device must hold the last reference. A copy kept here would live to the end of the block
    // and log "service" after "slot".
    svc.reset();
    EXPECT_NE(a.service<Service>(), nullptr);
    a.scene().create("o").add<Recorder>(order, "obj");
    // Drops the create and enable entries that add has just logged. No frame has run, so there is
    // no start entry, and what follows is teardown alone.
    order.clear();
    rt.remove(a);
    EXPECT_EQ(rt.deviceCount(), 0u);
  }
  // The scene goes first, then services, then slots, so an object's last hooks run while both
  // still exist.
  EXPECT_EQ(order, (Log{"obj:disable", "obj:destroy", "service", "slot"}));
}

TEST(DeviceTest, LocalClockAdvancesWithVirtualTime) {
  headless::Runtime rt;
  DeviceConfig c;
  c.startTicks = 1000;
  auto& a = rt.add(c);
  rt.advance(2);
  // Two seconds count as 2e7 ticks, so one tick is 100 ns. The tolerance of 2e5 is 20 ms, a little
  // more than one frame at 60 frames a second.
  EXPECT_NEAR(static_cast<double>(a.time().localNowTicks() - 1000), 2e7, 2e5);
  EXPECT_NEAR(rt.now(), 2.0, 1e-3);
  EXPECT_EQ(a.time().frameCount(), 120u);
}

TEST(DeviceTest, RunUntilStopsAtPredicateOrLimit) {
  headless::Runtime rt;
  auto& a = rt.add({});
  bool flag = false;
  a.scheduler().after(1, [&] { flag = true; });
  EXPECT_TRUE(rt.runUntil([&] { return flag; }, 5));
  EXPECT_NEAR(rt.now(), 1.0, 0.02);
  // The limit counts from this call and not from time zero: starting near 1.0, half a second more
  // ends near 1.5.
  EXPECT_FALSE(rt.runUntil([] { return false; }, 0.5));
  EXPECT_NEAR(rt.now(), 1.5, 0.02);
}

TEST(DeviceTest, StepHooksSeeVirtualTime) {
  // Steps of 0.5 s add up exactly in binary, so the times can be compared for equality. The first
  // entry is 0.5 because the clock moves before the hook is called.
  headless::Runtime rt(0.5f);
  std::vector<double> times;
  rt.addStepHook([&](double now) { times.push_back(now); });
  rt.advance(1.5);
  EXPECT_EQ(times, (std::vector<double>{0.5, 1.0, 1.5}));
}

TEST(DeviceTest, RandomRanges) {
  headless::Runtime rt;
  auto& r = rt.add(config("r", 42)).random();
  bool seen[3] = {};
  for (int i = 0; i < 300; ++i) {
    // The integer range leaves out its upper end, so 2, 3 and 4 can come up; the float check below
    // lets the upper end through.
    const int v = r.range(2, 5);
    ASSERT_GE(v, 2);
    ASSERT_LT(v, 5);
    seen[v - 2] = true;
    const float f = r.range(1.f, 2.f);
    ASSERT_GE(f, 1.f);
    ASSERT_LE(f, 2.f);
  }
  EXPECT_TRUE(seen[0] && seen[1] && seen[2]);
  EXPECT_EQ(r.range(3, 3), 3);
  // An empty or reversed range gives back its lower argument.
  EXPECT_EQ(r.range(3, 1), 3);
  EXPECT_EQ(r.range(5.f, 5.f), 5.f);
  // The width of this range does not fit in an int, so a plain high minus low would overflow. The
  // minimum is written as a subtraction because 2147483648 is not an int literal.
  EXPECT_GE(r.range(-2147483647 - 1, 2147483647), -2147483647 - 1);
  r.seed(9);
  const int x = r.range(0, 1 << 30);
  r.seed(9);
  EXPECT_EQ(r.range(0, 1 << 30), x);
}

TEST(DeviceTest, HeadlessBackendsRecord) {
  headless::Runtime rt;
  auto& d = rt.add({});
  auto& audio = headless::audioOf(d);
  auto& sys = headless::systemOf(d);
  auto clip = std::make_shared<SoundClip>("dice", 0.2f, [](int, std::vector<int16_t>&) {});
  d.audio().setMasterVolume(0.5f);
  rt.advance(0.5);
  d.audio().play(clip, 0.8f);
  EXPECT_EQ(audio.count("dice"), 1);
  // The record holds the volume passed to play. The master volume of 0.5 is kept apart and not
  // multiplied in, which would give 0.4.
  EXPECT_FLOAT_EQ(audio.played[0].volume, 0.8f);
  EXPECT_NEAR(audio.played[0].at, 0.5, 0.02);
  EXPECT_FLOAT_EQ(d.audio().masterVolume(), 0.5f);

  d.system().vibrate();
  d.system().openLink("https://example.org");
  d.system().captureScreenshot("shot.png");
  std::string written;
  // The writer is set after the first capture, so "shot.png" is recorded without being written,
  // while "real.png" is both.
  sys.screenshotWriter = [&](const std::string& p) { written = p; };
  d.system().captureScreenshot("real.png");
  EXPECT_EQ(sys.vibrations, 1);
  EXPECT_EQ(sys.openedLinks, (std::vector<std::string>{"https://example.org"}));
  EXPECT_EQ(sys.screenshots.size(), 2u);
  EXPECT_EQ(written, "real.png");

  auto pic = std::make_shared<Picture>("avatar", 1, 1, std::vector<uint32_t>{0xff0000ffu});
  sys.pictureSource = [&](const std::string& url) { return url == "good" ? pic : nullptr; };
  PictureRef got;
  int answers = 0;
  d.system().downloadPicture("good", [&](PictureRef p) {
    got = p;
    ++answers;
  });
  // A failed download answers with a null picture. The weights tell the outcomes apart: 1 for
  // "good" plus 1 for a null "bad" gives 2, while a picture here would give 11.
  d.system().downloadPicture("bad", [&](PictureRef p) { answers += p ? 10 : 1; });
  // Answers come on a later step and not from inside downloadPicture, so a caller can finish its
  // own setup first.
  EXPECT_EQ(answers, 0);
  rt.step();
  EXPECT_EQ(answers, 2);
  EXPECT_EQ(got, pic);
  EXPECT_EQ(sys.downloads.size(), 2u);
}

}  // namespace
}  // namespace zx::test
