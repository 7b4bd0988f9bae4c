#pragma once
// When the menu shows an interstitial advert and the rating prompt. Everything is paced by the
// count of online matches played ("GamesPlayed") and a few counters of the preferences store.

#include "platform/engine.h"

namespace zx::menu {

// Interstitials: at a menu start every 5th match, when a table kind is chosen every 3rd, when
// the table list opens every 7th; never before the first match.
bool interstitialAtMenuStart(int gamesPlayed);
bool interstitialAtTableKind(int gamesPlayed);
bool interstitialAtTableList(int gamesPlayed);
// The rating prompt's cycle: every 6th match, once at each (LATER waits for the next).
bool ratingPromptDue(int gamesPlayed);

struct MenuStart {
  int startCount = 0;  // the "Gamestarting" value after this start: 1 for the first
  bool showInterstitial = false;
  bool showRatingPrompt = false;
};

// The counters of one menu start: counts the start, marks the first one, and decides the
// interstitial and the rating prompt. Once the player went to the store page ("GameRated" = 1)
// the prompt stays off for good.
MenuStart countMenuStart(Preferences& prefs);

// The rating prompt's accept: the prompt is never shown again.
void markGameRated(Preferences& prefs);

}  // namespace zx::menu
