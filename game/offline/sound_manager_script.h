#pragma once
// The offline screens' sound bank: six clips given by the screen and six sound players shared by
// every offline screen (per device), played by the menu, the board and the pawn trackers.

#include <array>

#include "platform/engine.h"

namespace zx::offline {

// A sound player on a scene object: one clip, played on request.
class SoundPlayer : public Component {
 public:
  SoundRef clip;
  bool playOnAwake = false;
  bool loop = false;  // the device audio plays clips once; no offline sound loops
  float volume = 1;
  void Play();
  void onStart() override;
};

class SoundManagerScript : public Component {
 public:
  struct Clips {
    SoundRef button, dismissal, dice, win, safeHouse, player;
  };
  explicit SoundManagerScript(const Clips& clips);

  SoundRef buttonAudioClip, dismissalAudioClip, diceAudioClip, winAudioClip, safeHouseAudioClip,
      playerAudioClip;

  // The shared players, in the order button, dismissal, dice, win, safe house, player; null until a
  // screen with a sound bank has opened (and again once that screen is gone). Callers inside a
  // component pass their own device.
  static SoundPlayer* buttonAudioSource(Device& d = currentDevice()) { return shared(d, 0); }
  static SoundPlayer* dismissalAudioSource(Device& d = currentDevice()) { return shared(d, 1); }
  static SoundPlayer* diceAudioSource(Device& d = currentDevice()) { return shared(d, 2); }
  static SoundPlayer* winAudioSource(Device& d = currentDevice()) { return shared(d, 3); }
  static SoundPlayer* safeHouseAudioSource(Device& d = currentDevice()) { return shared(d, 4); }
  static SoundPlayer* playerAudioSource(Device& d = currentDevice()) { return shared(d, 5); }
  // Plays a shared player if there is one.
  static void play(SoundPlayer* source) {
    if (source) source->Play();
  }

  SoundPlayer& AddAudio(const SoundRef& clip, bool playOnAwake, bool loop, float volume);
  void onCreate() override;

 private:
  struct Shared {
    std::array<Ref<SoundPlayer>, 6> players;
  };
  static SoundPlayer* shared(Device& device, int index);
};

}  // namespace zx::offline
