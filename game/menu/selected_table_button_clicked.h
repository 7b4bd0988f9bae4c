#pragma once
// One table of the table list: a fixed stake for a fixed number of players. Its press checks
// the coins, then challenges the chosen friend, searches a public match, or starts the game
// against the computer with bots in every other seat. Older notes spell it
// `SelectedTabluButtonClicked`.

#include "platform/engine.h"

namespace zx::menu {

class SelectedTableButtonClicked : public Component {
 public:
  // Set by the layout.
  int tableNumber = 2;  // players at the table; also the required players
  int fee = 500;

  void startGame();

  // Replaces the button's press handlers with startGame().
  void onStart() override;
};

// The match against the computer at a table of `seats` for `fee`, as the table list's button
// starts it: logged in, a table on the server (its dice, the stake and the prize booked);
// without a server a match on this device for no coins. False (with the menu's message) when
// the coins do not cover a stake at play.
bool playAgainstComputer(Device& device, int seats, int fee);

// Until matchmaking's friend challenge exists: logs the challenge that would be sent.
void challengeFriend(const std::string& friendId, const std::string& text);

}  // namespace zx::menu
