/*
 * Fills in the coin amounts for both logins, then shows one of two canvases and hides the other.
 */
#include "game/online/start_script_controller.h"

#include <string>

#include "game/config/coin_text.h"
#include "game/config/prefs_keys.h"
#include "game/config/static_strings.h"
#include "game/online/login_screen_refs.h"

namespace zx::online {

void StartScriptController::onStart() {
  auto& refs = LoginScreenRefs::of(device());
  if (refs.facebookCoinsText)
    refs.facebookCoinsText->text = coinText(StaticStrings::initCoinsCountFacebook);
  if (refs.guestCoinsText) refs.guestCoinsText->text = coinText(StaticStrings::initCoinsCountGuest);
  // Only the key's presence counts, not its value; one lookup drives both canvases, so they cannot
  // disagree.
  const bool restoring = device().prefs().hasKey(PrefsKeys::LoggedType);
  show(refs.splashCanvas, restoring);
  show(refs.loginCanvas, !restoring);
}

}  // namespace zx::online
