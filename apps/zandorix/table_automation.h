#pragma once
// The headless client's --table: once the login reached the menu, picks the table the way its
// button does (the choice, then the search through the social controller), and reports the
// match the autopilot then plays: the places, the turns and the last board hash.

#include <string>

#include "apps/zandorix/options.h"
#include "platform/engine.h"

namespace zx::app {

class TableAutomation {
 public:
  TableAutomation(Device& device, TableChoice choice) : device_(device), choice_(choice) {}
  // After every frame, once the login has finished.
  void step();
  // The results window is up, or the table can no longer be reached (connection lost, back on
  // the login screen, a failed join).
  bool finished() const;
  bool picked() const { return picked_; }
  // Not yet on the match screen: before the pick or while the table fills.
  bool searching() const;

 private:
  Device& device_;
  TableChoice choice_;
  bool picked_ = false;
};

// The match's part of the closing JSON line: places (player id to place), turns, board_hash,
// match_over; merged into `loginJson`.
std::string tableReport(Device& device, const std::string& loginJson);

}  // namespace zx::app
