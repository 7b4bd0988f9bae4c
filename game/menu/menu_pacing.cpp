/*
 * Paces adverts and the rating prompt by testing the number of matches played against fixed
 * cycles, and keeps its own counters in the preferences so that the pacing survives a restart.
 */
#include "game/menu/menu_pacing.h"

#include "game/config/games_played.h"
#include "game/config/prefs_keys.h"

namespace zx::menu {

bool interstitialAtMenuStart(int played) { return everyKthGame(played, 5); }
bool interstitialAtTableKind(int played) { return everyKthGame(played, 3); }
bool interstitialAtTableList(int played) { return everyKthGame(played, 7); }
bool ratingPromptDue(int played) { return everyKthGame(played, 6); }

MenuStart countMenuStart(Preferences& prefs) {
  MenuStart out;
  // With no stored value this start counts as 1; a stored 1 makes the next start 2.
  int starts = 0;
  if (prefs.hasKey(PrefsKeys::Gamestarting))
    starts = prefs.getInt(PrefsKeys::Gamestarting);
  else
    prefs.setInt(PrefsKeys::Gamestarting, 1);
  out.startCount = starts + 1;
  prefs.setInt(PrefsKeys::Gamestarting, out.startCount);

  const int played = gamesPlayed(prefs);
  if (!prefs.hasKey(PrefsKeys::GamePlayed))
    prefs.setInt(PrefsKeys::GamePlayed, 0);
  else
    out.showInterstitial = interstitialAtMenuStart(played);

  // The first start without this flag only creates it, so the prompt waits for a later start even
  // at 6 matches.
  if (!prefs.hasKey(PrefsKeys::GameRated)) {
    prefs.setInt(PrefsKeys::GameRated, 0);
    return out;
  }
  // Once per count: LATER holds the prompt back until the next sixth match.
  out.showRatingPrompt = ratingPromptDue(played) && prefs.getInt(PrefsKeys::GameRated) == 0 &&
                         prefs.getInt(PrefsKeys::RatingPromptAt, 0) != played;
  // Storing 6 silences further starts at 6 matches; at 12 the values differ and the prompt is due
  // again.
  if (out.showRatingPrompt) prefs.setInt(PrefsKeys::RatingPromptAt, played);
  return out;
}

void markGameRated(Preferences& prefs) {
  prefs.setInt(PrefsKeys::GameRated, 1);
  prefs.save();
}

}  // namespace zx::menu
