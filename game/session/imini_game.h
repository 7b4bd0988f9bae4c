#pragma once
// How the match screen drives the running match controller. The controller implements it and
// registers itself in GameManager::miniGame while it lives (and clears it when it goes).

namespace zx {

struct IMiniGame {
  virtual ~IMiniGame() = default;
  // Called by the match screen at a turn switch: the local player's turn begins.
  virtual void setMyTurn() = 0;
  // Called at a turn switch to another human (on their own device they get setMyTurn).
  virtual void setOpponentTurn() = 0;
  // A bot's throw is due; every device plays the bot from the shared script. `first` is true at
  // the start of the bot's turn (the turn switch), false for a further throw in the same turn.
  virtual void BotTurn(bool first) = 0;
};

}  // namespace zx
