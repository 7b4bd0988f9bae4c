/*
 * Pins each occupied room to one thread: the first entry picks the home, later ones only add a
 * member, and the last to leave takes the room out of the counts. The mutex is held throughout,
 * chooseHome included.
 */
#include "server/net/room_spread.h"

#include <tuple>

#include "server/net/net_context.h"

namespace zx::server::net {

NetThread& RoomSpread::entered(const EventLane& lane, NetThread& own, const Threads& threads) {
  std::lock_guard lock(mutex_);
  auto [it, first] = rooms_.try_emplace(&lane);
  Homed& room = it->second;
  if (first) {
    room.seats = lane.seats();
    room.index = chooseHome(room.seats, own, threads);
    room.home = room.index == kForeign ? &own : threads[room.index].get();
    ++room.home->rooms;
    if (room.index != kForeign) ++bySeats_[room.seats][room.index];
  }
  ++room.members;
  return *room.home;
}

void RoomSpread::left(const EventLane& lane) {
  std::lock_guard lock(mutex_);
  auto it = rooms_.find(&lane);
  if (it == rooms_.end() || --it->second.members > 0) return;
  const Homed& room = it->second;
  --room.home->rooms;
  if (room.index != kForeign) --bySeats_[room.seats][room.index];
  rooms_.erase(it);
}

std::size_t RoomSpread::chooseHome(std::size_t seats, NetThread& own, const Threads& threads) {
  std::size_t ownIndex = kForeign;
  for (std::size_t i = 0; i < threads.size(); ++i)
    if (threads[i].get() == &own) ownIndex = i;
  if (ownIndex == kForeign) return kForeign;
  std::vector<std::size_t>& sized = bySeats_[seats];
  // A size seen first has an empty vector; this adds zeros and keeps counts already there.
  sized.resize(threads.size());
  auto rank = [&](std::size_t i) {
    // Compared left to right: with sized 2, 1, 1 and homed 5, 9, 7 the third thread wins. False
    // sorts first, favouring the entering member's thread.
    return std::tuple{sized[i], threads[i]->homed.load(std::memory_order_relaxed), i != ownIndex};
  };
  std::size_t best = ownIndex;
  for (std::size_t i = 0; i < threads.size(); ++i)
    if (rank(i) < rank(best)) best = i;
  return best;
}

}  // namespace zx::server::net
