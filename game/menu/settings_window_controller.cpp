/*
 * Fills the window's controls from the stored preferences, then listens to them so that a user's
 * change is stored and saved at once. Switches go through changed() and the slider through
 * levelChanged(); both write before applying the setting.
 */
#include "game/menu/settings_window_controller.h"

#include <spdlog/spdlog.h>

#include <string_view>
#include <utility>

#include "game/config/prefs_keys.h"
#include "game/config/static_strings.h"
#include "game/session/sound_setting.h"
#include "platform/notifications.h"

namespace zx::menu {

bool settingOn(const Preferences& prefs, const char* key) { return prefs.getInt(key, 0) != 1; }

// Each time the window is shown: the stored settings first, without any key being written, then
// (once) one handler per switch.
void SettingsWindowController::onEnable() {
  const std::pair<Ref<Toggle>*, const char*> switches[] = {
      {&Sounds, StaticStrings::SoundsKey},
      {&Vibrations, StaticStrings::VibrationsKey},
      {&Notifications, StaticStrings::NotificationsKey},
      {&FriendsRequests, StaticStrings::FriendsRequestsKey},
      {&PrivateRoomRequests, StaticStrings::PrivateRoomKey}};
  const Preferences& prefs = device().prefs();
  // Only a stored 1 alters a toggle; otherwise it keeps the state it already has.
  for (auto [toggle, key] : switches)
    if (*toggle && prefs.getInt(key, 0) == 1) (*toggle)->setIsOnWithoutNotify(false);
  if (Volume)
    Volume->setValueWithoutNotify(static_cast<float>(soundLevel(prefs)) / kFullSoundLevel);
  // Handlers are added once, since duplicates would save each change twice. Without Sounds none
  // are attached, not even the slider's.
  if (attached_ || !Sounds) return;
  attached_ = true;
  Ref<SettingsWindowController> self = this;
  for (auto [toggle, key] : switches) {
    if (!*toggle) continue;
    (*toggle)->addValueChangedHandler([self, key = key](bool on) {
      if (self) self->changed(key, on);
    });
  }
  if (Volume)
    Volume->addValueChangedHandler([self](float level) {
      if (self) self->levelChanged(level);
    });
}

void SettingsWindowController::levelChanged(float level) {
  Preferences& prefs = device().prefs();
  // Adding 0.5 rounds to the nearest step: were the full level 100, 0.756 would store 76, not 75.
  prefs.setInt(PrefsKeys::SoundVolume, static_cast<int>(level * kFullSoundLevel + 0.5f));
  prefs.save();
  applySoundSetting(device());
}

void SettingsWindowController::changed(const char* key, bool on) {
  Preferences& prefs = device().prefs();
  prefs.setInt(key, on ? 0 : 1);
  prefs.save();
  // The view makes == compare the key's text, not pointer addresses.
  const std::string_view k = key;
  if (k == StaticStrings::SoundsKey) applySoundSetting(device());
  if (k == StaticStrings::NotificationsKey) applyFreeSpinReminderSetting(device(), on);
}

}  // namespace zx::menu
