#pragma once
// What the match-finding screen says about the wait, read from its controller every frame: the
// table being filled, the line under the seats ("Bots join in 7 s"), the countdown ring, the
// long-wait message, the hint bubble of a new private room, the share notice's few seconds and
// where the cancel button stands. Also
// flushes the room connection when the app goes to the background or returns.

#include <array>
#include <string>

#include "game/online/control_avatars.h"
#include "platform/engine.h"

namespace zx::online {

class MatchFindingView : public Component {
 public:
  // A wait this long with seats still empty brings the long-wait message.
  static constexpr float LongWaitAfter = 30;
  static constexpr float ShareNoticeSeconds = 3;
  // The hint bubble's animation states (the controller plays the hide one).
  static constexpr const char* ShowBubbleState = "ShowBubble";
  static constexpr const char* HideBubbleState = "HideBubble";

  // --- Screen pieces (set by the layout; may be null)
  Ref<ControlAvatars> controller;
  Ref<Text> title, tableText, statusText, longWaitText;
  Ref<SceneObject> countdown;  // the ring with the seconds, shown while bots are on their way
  Ref<Image> countdownRing;    // radial fill: the share of the wait still left
  Ref<Text> countdownText;
  Ref<SceneObject> startButton;
  std::array<Ref<SceneObject>, 2> cancelButtons;  // beside the start button, else in the middle
  float cancelBesideStartX = 220;

  // The share button, after the controller shared: the notice shows for a few seconds.
  void shareNoticeShown();

  void onEnable() override;
  void onUpdate(float dt) override;
  void onApplicationPause(bool paused) override;

  // Headless reports and tests: the line under the seats and the seconds on the ring (-1: none).
  const std::string& status() const { return status_; }
  int countdownSeconds() const { return countdownSeconds_; }

 private:
  void showTable(const MatchFindingProgress& p);
  void showStatus(const MatchFindingProgress& p);
  void showCountdown(const MatchFindingProgress& p);
  void showLongWait(const MatchFindingProgress& p, float dt);
  void placeCancelButtons();
  void expireShareNotice(float dt);
  void showBubble(const MatchFindingProgress& p);

  std::string status_;
  int countdownSeconds_ = -1;
  double countdownFrom_ = -1;  // botsAt of the wait the ring measures
  double countdownLength_ = 0;
  float waited_ = 0;
  float noticeLeft_ = 0;
  std::string bubbleCode_;  // the room whose hint bubble has been dismissed
};

}  // namespace zx::online
