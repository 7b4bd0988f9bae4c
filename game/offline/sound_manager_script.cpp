/*
 * Creates one player per clip on the bank's own object and publishes them in a device slot, where
 * the static accessors find them by index. A new bank overwrites the slot, so the latest one
 * created is heard.
 */
#include "game/offline/sound_manager_script.h"

namespace zx::offline {

void SoundPlayer::Play() {
  // Without a clip the request is silently dropped.
  if (clip) device().audio().play(clip, volume);
}

void SoundPlayer::onStart() {
  if (playOnAwake) Play();
}

SoundManagerScript::SoundManagerScript(const Clips& clips)
    : buttonAudioClip(clips.button),
      dismissalAudioClip(clips.dismissal),
      diceAudioClip(clips.dice),
      winAudioClip(clips.win),
      safeHouseAudioClip(clips.safeHouse),
      playerAudioClip(clips.player) {}

SoundPlayer& SoundManagerScript::AddAudio(const SoundRef& clip, bool playOnAwake, bool loop,
                                          float volume) {
  auto& player = object().add<SoundPlayer>();
  player.clip = clip;
  player.playOnAwake = playOnAwake;
  player.loop = loop;
  player.volume = volume;
  return player;
}

void SoundManagerScript::onCreate() {
  auto& shared = device().slot<Shared>().players;
  // This order must match the indices 0 to 5 used by the accessors in the header; swapping two
  // entries would swap their sounds.
  const SoundRef* clips[] = {&buttonAudioClip, &dismissalAudioClip, &diceAudioClip,
                             &winAudioClip,    &safeHouseAudioClip, &playerAudioClip};
  for (size_t i = 0; i < shared.size(); ++i) shared[i] = &AddAudio(*clips[i], false, false, 1.0f);
}

// The index is not checked; the accessors pass fixed values within the array.
SoundPlayer* SoundManagerScript::shared(Device& device, int index) {
  return device.slot<Shared>().players[static_cast<size_t>(index)].get();
}

}  // namespace zx::offline
