/*
 * Returns the device's existing opener unchanged, or creates one on a new root object and links it
 * to the screen controller, adding that controller if none exists.
 */
#include "game/online/match_finding.h"

#include "game/online/control_avatars.h"

namespace zx::online {

SetMyData& ensureMatchFinding(Device& device) {
  DeviceScope scope(device);
  if (SetMyData* existing = SetMyData::Instance(device)) return *existing;
  auto& root = device.scene().create("MatchPlayers");
  auto& opener = root.add<SetMyData>();
  ControlAvatars* screen = ControlAvatars::Instance(device);
  if (!screen) screen = &root.add<ControlAvatars>();
  opener.controlAvatars = screen;
  return opener;
}

}  // namespace zx::online
