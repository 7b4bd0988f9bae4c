#pragma once
// The bots' shared script: die values and pauses that every device of a room reads in the same
// order, so that bots play identically everywhere without sending anything. Its text form is
// the room property "bt": "v,v,...;d,d,..." with "." as decimal point.

#include <string>
#include <vector>

namespace zx::rules {

struct BotScript {
  std::vector<int> dice;
  std::vector<float> delays;

  // The pause before the bot action counted `counter` (a fixed 2 s without a script).
  float delayAt(int counter) const;
  // The die value a bot throws when the action counter stands at `counter`.
  int dieAt(int counter) const;
};

std::string formatBotScript(const BotScript& script);
// False for malformed text: values outside 1..6, pauses outside [0, 600), empty parts.
bool parseBotScript(const std::string& text, BotScript& out);

}  // namespace zx::rules
