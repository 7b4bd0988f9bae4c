/*
 * Counts open connections per address and ties each to a movable slot that gives its place back
 * when released. Slots point at the limiter, so it must outlive them.
 */
#include "server/net/connection_limiter.h"

namespace zx::server::net {

IpSlot& IpSlot::operator=(IpSlot&& other) noexcept {
  if (this != &other) {
    release();
    owner_ = other.owner_;
    address_ = std::move(other.address_);
    other.owner_ = nullptr;
  }
  return *this;
}

void IpSlot::release() {
  if (owner_) owner_->release(address_);
  owner_ = nullptr;
}

bool ConnectionLimiter::tryAcquire(const std::string& address, IpSlot& slot) {
  {
    std::lock_guard lock(mutex_);
    auto& count = counts_[address];
    // A refusal needs a count of at least one, so it leaves no empty entry behind.
    if (perAddress_ != 0 && count >= perAddress_) return false;
    ++count;
    ++open_;
  }
  slot = IpSlot(this, address);  // outside the lock: it may release an old slot
  return true;
}

void ConnectionLimiter::release(const std::string& address) {
  std::lock_guard lock(mutex_);
  auto it = counts_.find(address);
  if (it == counts_.end()) return;
  --open_;
  // Erasing at zero keeps the map to addresses with open connections.
  if (--it->second == 0) counts_.erase(it);
}

}  // namespace zx::server::net
