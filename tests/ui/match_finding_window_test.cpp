// The match-finding screen in a real (dummy-driver) window: a click on the share button puts the
// room code on the desktop's clipboard and the screen says so; the window losing and regaining
// focus flushes the room connection.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "apps/zandorix/session_setup.h"
#include "engine/sdl/clipboard_share.h"
#include "engine/sdl/window_app.h"
#include "game/online/control_avatars.h"
#include "game/online/set_my_data.h"
#include "game/session/game_manager.h"
#include "tests/match/fake_room.h"

namespace zx::sdl {
namespace {

// Runs the window application's own loop with a scripted component inside it, then checks what the
// run left behind. The script acts on chosen frames: it puts up a private room, clicks the share
// button, minimises and restores the window, and quits. Input goes through SDL's event queue, so
// it takes the same path as a player's. The room client given to the device replaces sending with
// a counter, which the script reads before the window events and the test reads after the loop. A
// second test calls the clipboard share with no video running.
class FlushCountingRoom : public testing::FakeRoom {
 public:
  void sendOutgoingNow() override { ++flushes; }
  int flushes = 0;
};

// Runs one step per frame number, from inside the window's loop.
class Script : public Component {
 public:
  // Pairs of frame number and action. A step runs when the count equals its number exactly, so it
  // runs once; the first update is frame 1.
  std::vector<std::pair<int, std::function<void()>>> steps;
  void onUpdate(float) override {
    ++frame_;
    for (auto& [at, step] : steps)
      if (at == frame_) step();
  }

 private:
  int frame_ = 0;
};

SDL_Event mouse(Uint32 type, int x, int y) {
  SDL_Event e{};
  e.type = type;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.x = x;
  e.button.y = y;
  return e;
}

SDL_Event focus(Uint8 what) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = what;
  return e;
}

TEST(MatchFindingWindow, ShareCopiesTheCodeToTheClipboardAndMinimisingFlushesTheRoom) {
  // The last argument 0 keeps a driver already chosen in the environment. Both are set before the
  // window is made, because SDL reads them when it starts its subsystems.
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
    // A machine where the window cannot be made skips the test instead of failing it.
    GTEST_SKIP() << e.what();
  }
  auto room = std::make_shared<FlushCountingRoom>();
  device.provide<RoomClient>(room);
  int flushesBeforeFocus = -1;
  {
    DeviceScope scope(device);
    app::prepareDevice(device);
    app::openFirstScreen(device, "MenuScene", 3);
    auto& root = device.scene().create("Script");
    root.keepAcrossScreens();
    auto& script = root.add<Script>();
    // The gaps of five frames give the loop time to take the pushed events from the queue before
    // the next step. The last step ends run().
    script.steps = {
        {5,
         [] {
           auto& gm = GameManager::Instance();
           gm.type = MyGameType::Private;
           gm.JoinedByID = false;
           online::SetMyData::Instance()->MatchPlayer();
           online::ControlAvatars::Instance()->updateRoomID("04712389");
         }},
        // The share button: (270, 670) on the reference canvas, half size in this window.
        {10,
         [] {
           // The canvas has its origin in the middle and y upwards, the window at the top left and
           // y downwards: x = 270 + 270 / 2 = 405, y = 480 - 670 / 2 = 145.
           SDL_Event down = mouse(SDL_MOUSEBUTTONDOWN, 405, 145),
                     up = mouse(SDL_MOUSEBUTTONUP, 405, 145);
           SDL_PushEvent(&down);
           SDL_PushEvent(&up);
         }},
        {15,
         [&] {
           // Flushes made before this point are left out of the count, so only the two window
           // events are measured.
           flushesBeforeFocus = room->flushes;
           SDL_Event lost = focus(SDL_WINDOWEVENT_MINIMIZED),
                     gained = focus(SDL_WINDOWEVENT_RESTORED);
           SDL_PushEvent(&lost);
           SDL_PushEvent(&gained);
         }},
        {20, [&] { device.system().quit(); }},
    };
  }
  EXPECT_EQ(app->run(), 0);

  // SDL hands over an allocated string that the caller must release with SDL_free, hence the copy
  // first.
  char* copied = SDL_GetClipboardText();
  const std::string clipboard = copied ? copied : "";
  SDL_free(copied);
  EXPECT_NE(clipboard.find("04712389"), std::string::npos) << clipboard;
  DeviceScope scope(device);
  auto* screen = online::ControlAvatars::Instance(device);
  ASSERT_NE(screen, nullptr);
  ASSERT_TRUE(screen->shareNotice);
  EXPECT_EQ(screen->shareNotice->text, ClipboardShare::Copied);
  EXPECT_TRUE(screen->shareNotice->object().activeInHierarchy()) << "the player is told";
  EXPECT_EQ(room->flushes - flushesBeforeFocus, 2) << "once going away, once coming back";
}

TEST(ClipboardShare, WithoutTheVideoSubsystemItFailsAndSaysSo) {
  // With video up the clipboard would work, and the failure tested here could not happen.
  if (SDL_WasInit(SDL_INIT_VIDEO)) GTEST_SKIP() << "video is up in this process";
  const ShareResult r = ClipboardShare().shareText("code", "Share via");
  EXPECT_FALSE(r.handedOver);
  EXPECT_EQ(r.told, ClipboardShare::NotCopied);
}

}  // namespace
}  // namespace zx::sdl
