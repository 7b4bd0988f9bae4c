#pragma once
// A match against the computer without a room: every other seat gets a bot as matchmaking
// would give it (identifier "_BOT" + slot, a guest name, a built-in picture) and the bots' dice
// and pauses come from a script made on this device in the room's format.

#include <string>
#include <vector>

#include "platform/engine.h"
#include "rules/bot_script.h"

namespace zx::match {

// 100 die values 1..6 and 100 pauses in [max(turn / 10, 1.5), turn * 0.125] seconds.
rules::BotScript makeBotScript(Random& random, float playerTime, int length = 100);

// Seats `bots` bots (1 or 3) as the local player's opponents in GameManager: identifiers
// "_BOT" + slot, guest names, built-in pictures nobody at the table has.
void seatBots(int bots);

// Fills GameManager for a match of the local player against `bots` bots (1 or 3) on this
// device, without a server and so for no coins: offlineMode, roomOwner, the seat count, the
// opponents, the bot script and a random first player.
void prepareOfflineMatch(int bots);

}  // namespace zx::match
