#pragma once
// The bots' shared script: die values and pauses that every device of a room reads in the same
// order, so that bots play identically everywhere without sending anything. Its text form is
// the room property "bt": "v,v,...;d,d,..." with "." as decimal point. At a table whose dice the
// server deals the die values are left out (";d,d,..."): the bots' throws come one by one from
// the server, and only their pauses are shared ahead.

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
// False for malformed text: values outside 1..6, pauses outside [0, 600), no pauses, an empty
// value or pause. An empty dice part is a script of pauses only.
bool parseBotScript(const std::string& text, BotScript& out);

}  // namespace zx::rules
