/*
 * Gives bots pictures that differ from those already at the table, as far as the pool allows.
 * freeAvatars filters a pool against the pictures in use, and giveBotsFreeAvatars applies it to
 * bots that have no picture or share one.
 */
#include "game/match/seat_avatars.h"

#include <algorithm>

#include "game/session/player_object.h"

namespace zx {

std::vector<PictureRef> botAvatarPool(const std::vector<PictureRef>& builtIn) {
  // Dropping the last of one picture would leave no choice, and end() - 1 is invalid on an empty
  // list.
  if (builtIn.size() < 2) return builtIn;
  return {builtIn.begin(), builtIn.end() - 1};
}

std::vector<PictureRef> freeAvatars(const std::vector<PictureRef>& pool,
                                    const std::vector<PictureRef>& taken) {
  std::vector<PictureRef> out;
  for (const auto& p : pool)
    if (p && std::find(taken.begin(), taken.end(), p) == taken.end()) out.push_back(p);
  return out;
}

void giveBotsFreeAvatars(std::vector<std::shared_ptr<PlayerObject>>& players,
                         const std::vector<PictureRef>& pool) {
  auto isBot = [](const std::shared_ptr<PlayerObject>& p) { return p && p->isBot; };
  std::vector<PictureRef> taken;
  for (const auto& p : players)
    if (p && !p->isBot && p->avatar) taken.push_back(p->avatar);
  // A bot that already shows a picture of its own keeps it, wherever it sits.
  std::vector<bool> keeps(players.size(), false);
  // Keepers are settled before anything is handed out. With pool A, B, C, a human on A and bots on
  // A and B, the second bot keeps B and the first then gets C.
  for (size_t i = 0; i < players.size(); ++i) {
    if (!isBot(players[i]) || !players[i]->avatar) continue;
    if (std::find(taken.begin(), taken.end(), players[i]->avatar) != taken.end()) continue;
    keeps[i] = true;
    taken.push_back(players[i]->avatar);
  }
  for (size_t i = 0; i < players.size(); ++i) {
    if (!isBot(players[i]) || keeps[i]) continue;
    const auto free = freeAvatars(pool, taken);
    // With the pool used up the bot stays as it was, with a shared picture or none.
    if (free.empty()) continue;
    players[i]->avatar = free.front();
    taken.push_back(players[i]->avatar);
  }
}

}  // namespace zx
