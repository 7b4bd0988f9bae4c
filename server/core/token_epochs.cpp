/*
 * Keeps the lowest accepted token epoch per player in one map that each method locks for itself. A
 * local raise is stored and then announced; a mirrored one is only stored, so nodes do not echo
 * each other.
 */
#include "server/core/token_epochs.h"

namespace zx::server {

void TokenEpochs::raise(const std::string& playerId, std::int64_t epoch, std::int64_t changedAt) {
  // mirror() has released the lock by the time the observer runs, so the observer may call back
  // in.
  mirror(playerId, epoch, changedAt);
  if (observer_) observer_(playerId, epoch, changedAt);
}

void TokenEpochs::mirror(const std::string& playerId, std::int64_t epoch, std::int64_t changedAt) {
  std::lock_guard lock(mutex_);
  Entry& e = entries_[playerId];
  // Epochs never go down: with 5 stored, a late 4 is ignored, while another 5 renews changedAt.
  if (epoch >= e.epoch) e = Entry{epoch, changedAt};
}

std::int64_t TokenEpochs::current(const std::string& playerId) const {
  std::lock_guard lock(mutex_);
  auto it = entries_.find(playerId);
  return it == entries_.end() ? 0 : it->second.epoch;
}

void TokenEpochs::forgetBefore(std::int64_t t) {
  std::lock_guard lock(mutex_);
  std::erase_if(entries_, [t](const auto& entry) { return entry.second.changedAt < t; });
}

std::size_t TokenEpochs::size() const {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

}  // namespace zx::server
