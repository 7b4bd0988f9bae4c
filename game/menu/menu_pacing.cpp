/*
 * Decides from stored counters when adverts and the rating prompt appear. The predicates are plain
 * divisibility tests; countMenuStart combines two of them with first-start markers and writes the
 * counters back.
 */
#include "game/menu/menu_pacing.h"

#include "game/config/prefs_keys.h"

namespace zx::menu {

namespace {
bool multipleOf(int count, int k) { return count % k == 0; }
}  // namespace

bool interstitialAtMenuStart(int gamesPlayed) { return multipleOf(gamesPlayed, 5); }
bool interstitialAtTableKind(int gamesPlayed) { return multipleOf(gamesPlayed, 3); }
bool interstitialAtTableList(int gamesPlayed) { return multipleOf(gamesPlayed, 7); }
bool ratingPromptDue(int gamesPlayed) { return multipleOf(gamesPlayed, 6); }

MenuStart countMenuStart(Preferences& prefs) {
  MenuStart out;
  int starts = 0;
  if (prefs.hasKey(PrefsKeys::Gamestarting))
    starts = prefs.getInt(PrefsKeys::Gamestarting);
  else
    prefs.setInt(PrefsKeys::Gamestarting, 1);
  out.startCount = starts + 1;
  prefs.setInt(PrefsKeys::Gamestarting, out.startCount);

  const int played = prefs.getInt(PrefsKeys::GamesPlayed, 0);
  // GamePlayed is only a marker, distinct from the GamesPlayed count: the first start creates it
  // and shows no advert.
  if (!prefs.hasKey(PrefsKeys::GamePlayed))
    prefs.setInt(PrefsKeys::GamePlayed, 0);
  else
    out.showInterstitial = interstitialAtMenuStart(played);

  // The first start shows no prompt either. On the second, with 0 games played, both flags come
  // out true.
  if (!prefs.hasKey(PrefsKeys::GameRated)) {
    prefs.setInt(PrefsKeys::GameRated, 0);
    return out;
  }
  out.showRatingPrompt = ratingPromptDue(played) && prefs.getInt(PrefsKeys::GameRated) == 0;
  return out;
}

void markGameRated(Preferences& prefs) {
  prefs.setInt(PrefsKeys::GameRated, 1);
  prefs.save();
}

}  // namespace zx::menu
