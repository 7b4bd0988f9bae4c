#pragma once
// A thread-safe way to post work into one device's inbox that goes quiet once the owner is
// gone: network threads and the in-memory network keep a shared DeviceLink instead of a
// Device&, and the client that owns it detaches it when it dies, so a late answer can never
// reach a destroyed device.

#include <functional>
#include <memory>
#include <mutex>

#include "platform/engine.h"

namespace zx::services {

class DeviceLink {
 public:
  explicit DeviceLink(Device& device) : device_(&device) {}
  static std::shared_ptr<DeviceLink> create(Device& device) {
    return std::make_shared<DeviceLink>(device);
  }

  // Any thread: runs fn at the start of the device's next frame; dropped after detach().
  void post(std::function<void()> fn) {
    std::lock_guard lock(mutex_);
    if (device_) device_->post(std::move(fn));
  }
  // The owner is going away: later posts are dropped.
  void detach() {
    std::lock_guard lock(mutex_);
    device_ = nullptr;
  }

 private:
  std::mutex mutex_;
  Device* device_;
};

}  // namespace zx::services
