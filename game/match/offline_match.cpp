#include "game/match/offline_match.h"

#include <algorithm>

#include "game/config/static_strings.h"
#include "game/match/seat_avatars.h"
#include "game/session/game_manager.h"
#include "game/session/static_game_variables_controller.h"

namespace zx::match {

rules::BotScript makeBotScript(Random& random, float playerTime, int length) {
  rules::BotScript s;
  // A turn of 20 seconds gives pauses of 2 to 2.5. At 10 seconds the floor of 1.5 exceeds 1.25, so
  // the max below narrows the range to 1.5 alone.
  const float lo = std::max(playerTime / 10.f, 1.5f), hi = playerTime * 0.125f;
  for (int i = 0; i < length; ++i) s.dice.push_back(random.range(1, 7));
  for (int i = 0; i < length; ++i) s.delays.push_back(random.range(lo, std::max(lo, hi)));
  return s;
}

void prepareOfflineMatch(int bots) {
  auto& gm = GameManager::Instance();
  bots = bots >= 2 ? 3 : 1;
  gm.offlineMode = true;
  gm.roomOwner = true;
  gm.requiredPlayers = bots + 1;
  if (gm.type != MyGameType::Private)
    gm.type = bots == 1 ? MyGameType::TwoPlayer : MyGameType::FourPlayer;
  seatBots(bots);
  Random& random = currentDevice().random();
  rules::BotScript script = makeBotScript(random, gm.playerTime);
  gm.botDiceValues = script.dice;
  gm.botDelays = script.delays;
  gm.firstPlayerInGame = random.range(0, gm.requiredPlayers);
}

void seatBots(int bots) {
  auto& gm = GameManager::Instance();
  Random& random = currentDevice().random();
  std::vector<PictureRef> pictures;
  if (auto* vars = StaticGameVariablesController::find()) pictures = vars->avatars;
  std::vector<PictureRef> taken{gm.avatarMy};
  for (int slot = 0; slot < 3; ++slot) {
    const bool used = slot < bots;
    gm.opponentsIDs[slot] = used ? "_BOT" + std::to_string(slot) : "";
    gm.opponentsNames[slot] = used ? StaticStrings::botName(slot) : "";
    // The draw that once made a guest-like name stays, so a seed still gives the same match.
    if (used) random.range(100000, 999999);
    gm.opponentsAvatars[slot] = nullptr;
    if (!used || pictures.size() < 2) continue;
    // The same one draw as ever, so the bots' names and scripts stay what a seed gives; it picks
    // among the pictures nobody at the table has yet.
    const int draw = random.range(0, static_cast<int>(pictures.size()) - 1);
    const auto free = freeAvatars(botAvatarPool(pictures), taken);
    gm.opponentsAvatars[slot] =
        free.empty() ? pictures[draw] : free[static_cast<size_t>(draw) % free.size()];
    taken.push_back(gm.opponentsAvatars[slot]);
  }
}

}  // namespace zx::match
