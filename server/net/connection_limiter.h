#pragma once
// Open connections per client address. Thread-safe: slots end on any network thread.

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

namespace zx::server::net {

class ConnectionLimiter;

// One counted connection; gives its place back when destroyed.
class IpSlot {
 public:
  IpSlot() = default;
  IpSlot(ConnectionLimiter* owner, std::string address)
      : owner_(owner), address_(std::move(address)) {}
  IpSlot(IpSlot&& other) noexcept : owner_(other.owner_), address_(std::move(other.address_)) {
    other.owner_ = nullptr;
  }
  IpSlot& operator=(IpSlot&& other) noexcept;
  IpSlot(const IpSlot&) = delete;
  IpSlot& operator=(const IpSlot&) = delete;
  ~IpSlot() { release(); }
  const std::string& address() const { return address_; }

 private:
  void release();
  ConnectionLimiter* owner_ = nullptr;
  std::string address_;
};

class ConnectionLimiter {
 public:
  explicit ConnectionLimiter(std::uint32_t perAddress) : perAddress_(perAddress) {}
  // A slot, or an empty one (no owner) when the address is at its limit.
  bool tryAcquire(const std::string& address, IpSlot& slot);
  std::size_t open() {
    std::lock_guard lock(mutex_);
    return open_;
  }

 private:
  friend class IpSlot;
  void release(const std::string& address);
  std::mutex mutex_;
  std::uint32_t perAddress_;
  std::unordered_map<std::string, std::uint32_t> counts_;
  std::size_t open_ = 0;
};

}  // namespace zx::server::net
