/*
 * Turns the stored sound switch and level into the device's master volume.
 */
#include "game/session/sound_setting.h"

#include <algorithm>

#include "game/config/prefs_keys.h"

namespace zx {

int soundLevel(const Preferences& prefs) {
  return std::clamp(prefs.getInt(PrefsKeys::SoundVolume, kFullSoundLevel), 0, kFullSoundLevel);
}

float masterVolumeOf(const Preferences& prefs) {
  if (prefs.getInt(PrefsKeys::EnableSounds, 0) != 0) return 0;
  // A stored 250 is clamped and gives 1.0; 35 gives 0.35, which integer division would cut to 0.
  return static_cast<float>(soundLevel(prefs)) / kFullSoundLevel;
}

void applySoundSetting(Device& device) {
  device.audio().setMasterVolume(masterVolumeOf(device.prefs()));
}

}  // namespace zx
