#pragma once
// Where rooms live: each room's home network thread, chosen when its first member enters, and
// the rooms with members on each thread.
//
// Rooms of one size are spread evenly over the threads: the home is the thread with the fewest
// rooms of that size, then the fewest sessions there or on their way, then the entering
// member's own. Balancing sessions alone lets a thread fill with four-seat rooms while another
// holds two-seat ones: the same connections, three deliveries per event instead of one. With
// each size even, rooms, sessions and deliveries are all even.

#include <cstddef>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "server/core/connection.h"

namespace zx::server::net {

struct NetThread;

class RoomSpread {
 public:
  using Threads = std::vector<std::unique_ptr<NetThread>>;

  // A connection on `own` enters the room of `lane`: the room's home. Any thread.
  NetThread& entered(const EventLane& lane, NetThread& own, const Threads& threads);
  // It left that room (or closed). Any thread.
  void left(const EventLane& lane);

 private:
  static constexpr std::size_t kForeign = static_cast<std::size_t>(-1);  // a test's own thread
  struct Homed {
    std::size_t members = 0;
    std::size_t seats = 0;
    std::size_t index = kForeign;  // of the home in the threads
    NetThread* home = nullptr;
  };
  std::size_t chooseHome(std::size_t seats, NetThread& own, const Threads& threads);

  std::mutex mutex_;
  std::unordered_map<const EventLane*, Homed> rooms_;
  // Rooms with members, by size, per thread.
  std::unordered_map<std::size_t, std::vector<std::size_t>> bySeats_;
};

}  // namespace zx::server::net
