#pragma once
// The settings window: five switches, each kept under its preference key (1 off, 0 or absent
// on), and the sound level. The sound switch and the level set the master volume (the level
// when on, 0 off); turning notifications off cancels the pending free-spin notification.

#include "game/session/free_spin_reminder.h"
#include "platform/engine.h"

namespace zx::menu {

// Whether a settings switch is on: anything but 1 (also absent) reads on.
bool settingOn(const Preferences& prefs, const char* key);

class SettingsWindowController : public Component {
 public:
  // Set by the layout.
  Ref<Toggle> Sounds, Vibrations, Notifications, FriendsRequests, PrivateRoomRequests;
  Ref<Slider> Volume;  // the sound level beside the switch, kept under "SoundVolume"

  void onEnable() override;

 private:
  void changed(const char* key, bool on);
  void levelChanged(float level);
  bool attached_ = false;
};

}  // namespace zx::menu
