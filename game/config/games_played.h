#pragma once
// The count of matches played on this device (the preference "GamesPlayed"), which paces the
// interstitials and the rating prompt: one per match played, however many players finish in it.

#include <algorithm>

#include "game/config/prefs_keys.h"
#include "platform/engine.h"

namespace zx {

inline int gamesPlayed(const Preferences& prefs) {
  return std::max(0, prefs.getInt(PrefsKeys::GamesPlayed, 0));
}

inline void countGamePlayed(Preferences& prefs) {
  prefs.setInt(PrefsKeys::GamesPlayed, gamesPlayed(prefs) + 1);
}

// Every k-th match played; never before the first.
inline bool everyKthGame(int count, int k) { return count > 0 && k > 0 && count % k == 0; }

}  // namespace zx
