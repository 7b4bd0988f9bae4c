#include "game/match/offline_match.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "game/session/game_manager.h"
#include "game/session/static_game_variables_controller.h"

namespace zx::match {

BotScript makeBotScript(Random& random, float playerTime, int length) {
  BotScript s;
  const float lo = std::max(playerTime / 10.f, 1.5f), hi = playerTime * 0.125f;
  for (int i = 0; i < length; ++i) s.dice.push_back(random.range(1, 7));
  for (int i = 0; i < length; ++i) s.delays.push_back(random.range(lo, std::max(lo, hi)));
  return s;
}

std::string formatBotScript(const BotScript& script) {
  std::string out;
  for (size_t i = 0; i < script.dice.size(); ++i) out += (i ? "," : "") + std::to_string(script.dice[i]);
  out += ";";
  char buf[32];
  for (size_t i = 0; i < script.delays.size(); ++i) {
    std::snprintf(buf, sizeof buf, "%s%.3f", i ? "," : "", static_cast<double>(script.delays[i]));
    out += buf;
  }
  return out;
}

bool parseBotScript(const std::string& text, BotScript& out) {
  const auto semi = text.find(';');
  if (semi == std::string::npos) return false;
  BotScript s;
  auto each = [](std::string_view part, auto fn) {
    size_t start = 0;
    while (start <= part.size()) {
      size_t comma = part.find(',', start);
      if (comma == std::string_view::npos) comma = part.size();
      if (!fn(part.substr(start, comma - start))) return false;
      start = comma + 1;
    }
    return true;
  };
  const std::string_view all(text);
  bool ok = each(all.substr(0, semi), [&](std::string_view f) {
    int v = 0;
    auto r = std::from_chars(f.data(), f.data() + f.size(), v);
    if (r.ec != std::errc() || r.ptr != f.data() + f.size() || v < 1 || v > 6) return false;
    s.dice.push_back(v);
    return true;
  });
  ok = ok && each(all.substr(semi + 1), [&](std::string_view f) {
    float v = 0;
    auto r = std::from_chars(f.data(), f.data() + f.size(), v);
    if (r.ec != std::errc() || r.ptr != f.data() + f.size() || !(v >= 0 && v < 600)) return false;
    s.delays.push_back(v);
    return true;
  });
  if (!ok || s.dice.empty() || s.delays.empty()) return false;
  out = std::move(s);
  return true;
}

void prepareOfflineMatch(int bots) {
  auto& gm = GameManager::Instance();
  Random& random = currentDevice().random();
  bots = bots >= 2 ? 3 : 1;
  gm.offlineMode = true;
  gm.roomOwner = true;
  gm.requiredPlayers = bots + 1;
  if (gm.type != MyGameType::Private) gm.type = bots == 1 ? MyGameType::TwoPlayer : MyGameType::FourPlayer;
  std::vector<PictureRef> pictures;
  if (auto* vars = StaticGameVariablesController::find()) pictures = vars->avatars;
  for (int slot = 0; slot < 3; ++slot) {
    const bool used = slot < bots;
    gm.opponentsIDs[slot] = used ? "_BOT" + std::to_string(slot) : "";
    gm.opponentsNames[slot] = used ? "Guest" + std::to_string(random.range(100000, 999999)) : "";
    gm.opponentsAvatars[slot] = used && pictures.size() >= 2
                                    ? pictures[random.range(0, static_cast<int>(pictures.size()) - 1)]
                                    : nullptr;
  }
  BotScript script = makeBotScript(random, gm.playerTime);
  gm.botDiceValues = script.dice;
  gm.botDelays = script.delays;
  gm.firstPlayerInGame = random.range(0, gm.requiredPlayers);
}

}  // namespace zx::match
