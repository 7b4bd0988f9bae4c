#pragma once
// What the player hears: the sound switch ("EnableSounds": 0 or absent on) and the
// level beside it ("SoundVolume": 0 to 100 percent, absent 100). Applied before a screen is
// built, so the first sound of any first screen already follows them.

#include "platform/engine.h"

namespace zx {

inline constexpr int kFullSoundLevel = 100;

// The stored level, kept within 0 to 100.
int soundLevel(const Preferences& prefs);
// The master volume the two settings give: the level when the switch reads 0, else 0.
float masterVolumeOf(const Preferences& prefs);
void applySoundSetting(Device& device);

}  // namespace zx
