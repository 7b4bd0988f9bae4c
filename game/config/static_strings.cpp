#include "game/config/static_strings.h"

namespace zx {

// A true process constant, not device state: every device of a process talks to the same services.
const ServiceSettings& StaticStrings::settings() {
  static const ServiceSettings s = loadServiceSettingsFromProcess();
  return s;
}

}  // namespace zx
