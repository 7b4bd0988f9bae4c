// The window's helpers that need no window: background tracking and sound through the mixer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "engine/sdl/app_lifecycle.h"
#include "engine/sdl/sdl_audio.h"
#include "engine/sdl/sdl_system.h"
#include "engine/sdl/window_app.h"

namespace zx::sdl {
namespace {

SDL_Event window(Uint8 what) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = what;
  return e;
}

TEST(Lifecycle, MinimisingAndBackgroundPauseOnceAndReturnResumes) {
  std::vector<bool> calls;
  // Records each call, so the final comparison catches a repeated pause as well as a missing one.
  LifecycleTracker t([&](bool paused) { calls.push_back(paused); });
  t.handle(window(SDL_WINDOWEVENT_FOCUS_LOST));
  EXPECT_FALSE(t.paused()) << "another window clicked: still in front";
  t.handle(window(SDL_WINDOWEVENT_FOCUS_GAINED));
  t.handle(window(SDL_WINDOWEVENT_MINIMIZED));
  // A second reason to be paused while already paused; it must not cause a second call.
  SDL_Event bg{};
  bg.type = SDL_APP_DIDENTERBACKGROUND;
  t.handle(bg);
  EXPECT_TRUE(t.paused());
  // Focus and restore arrive together on return, and the pair must give a single resume.
  t.handle(window(SDL_WINDOWEVENT_FOCUS_GAINED));
  t.handle(window(SDL_WINDOWEVENT_RESTORED));
  EXPECT_FALSE(t.paused());
  EXPECT_EQ(calls, (std::vector<bool>{true, false}));
}

TEST(Audio, ConvertsEachClipOnceAndClampsTheMasterVolume) {
  // The last argument, 0, keeps a driver already chosen in the environment.
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  SdlAudio audio;
  if (!audio.hasDevice()) GTEST_SKIP() << "no audio device, not even the dummy one";
  auto clip =
      std::make_shared<const SoundClip>("beep", 0.05f, [](int rate, std::vector<int16_t>& s) {
        // A square wave: i * 440 / rate goes up 440 times a second and its parity sets the sign.
        // At a rate of 44100 the sign flips about every 100 samples.
        for (size_t i = 0; i < s.size(); ++i)
          s[i] = static_cast<int16_t>(8000 * ((i * 440 / rate) % 2 ? 1 : -1));
      });
  audio.play(clip);
  // Same clip at another volume: volume belongs to the playing, not to the converted sound, so
  // there is still one chunk.
  audio.play(clip, 0.5f);
  EXPECT_EQ(audio.chunkCount(), 1u);
  audio.setMasterVolume(1.7f);
  EXPECT_FLOAT_EQ(audio.masterVolume(), 1);
  audio.setMasterVolume(-1);
  EXPECT_FLOAT_EQ(audio.masterVolume(), 0);
  audio.play(nullptr);  // nothing to play is not an error
}

SDL_Event click(Uint32 type, int x, int y) {
  SDL_Event e{};
  e.type = type;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.x = x;
  e.button.y = y;
  e.button.which = 0;
  return e;
}

// The real loop in a (dummy-driver) window: a click in window coordinates of a window half the
// reference size presses the button drawn there, whose handler quits.
TEST(WindowApp, AClickInTheWindowPressesTheButtonThereAndQuitEndsTheLoop) {
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  EngineDevice device({.name = "window", .dataDir = "", .seed = 1});
  std::unique_ptr<WindowApp> app;
  try {
    WindowOptions options;
    options.width = 540;
    options.height = 960;
    app = std::make_unique<WindowApp>(device, options);
  } catch (const std::exception& e) {
    GTEST_SKIP() << e.what();
  }
  int wrong = 0;
  // Covers the whole reference area beneath the other button, so a click mapped to the wrong place
  // is counted here.
  SceneObject& miss = device.scene().create("Miss");
  miss.setSize({1080, 1920});
  miss.add<Button>().addClickHandler([&] { ++wrong; });
  SceneObject& quit = device.scene().create("Quit");
  // The window is half the reference size. The click at (405, 720) lies 135 right of and 240 below
  // the window's centre (270, 480); doubled, with y pointing up, that is (270, -480).
  quit.setPosition({270, -480});  // the centre of the window's bottom-right quarter
  quit.setSize({200, 200});
  quit.add<Image>();
  quit.add<Button>().addClickHandler([&] { device.system().quit(); });
  SDL_Event down = click(SDL_MOUSEBUTTONDOWN, 405, 720), up = click(SDL_MOUSEBUTTONUP, 405, 720);
  // Both events are queued before run(), which keeps the thread until the button's handler quits.
  SDL_PushEvent(&down);
  SDL_PushEvent(&up);
  EXPECT_EQ(app->run(), 0);
  EXPECT_EQ(wrong, 0);
}

TEST(SdlSystem, DownloadsNeverReadLocalFilesAndRefuseOnTheNextFrame) {
  EngineDevice device({.name = "sys", .dataDir = "", .seed = 1});
  SdlSystem system(device);
  int answers = 0;
  // Starts as a real picture, so the null at the end can only have come from a callback.
  PictureRef got = std::make_shared<const Picture>("x", 1, 1, std::vector<uint32_t>{0});
  for (const char* url :
       {"/usr/share/pixmaps/debian-logo.png", "file:///etc/hostname", "ftp://example.test/a.png"})
    system.downloadPicture(url, [&](PictureRef p) {
      ++answers;
      got = p;
    });
  EXPECT_EQ(answers, 0) << "never from inside the call";
  {
    // A single frame has to deliver all three refusals.
    DeviceScope scope(device);
    device.runFrame(1.f / 60);
  }
  EXPECT_EQ(answers, 3);
  EXPECT_EQ(got, nullptr);
}

}  // namespace
}  // namespace zx::sdl
