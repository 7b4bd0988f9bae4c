#pragma once
// The device's clock: advanced once per frame by the frame time the loop is given (real in the
// app, virtual in tests), scaled by the time scale.

#include <cstdint>

#include "platform/engine.h"

namespace zx {

class DeviceClock final : public Time {
 public:
  explicit DeviceClock(int64_t startTicks) : startTicks_(startTicks) {}
  void advance(float dt);

  float deltaTime() const override { return delta_; }
  float unscaledDeltaTime() const override { return unscaled_; }
  float timeScale() const override { return scale_; }
  void setTimeScale(float scale) override;
  double time() const override { return time_; }
  double realtime() const override { return realtime_; }
  uint64_t frameCount() const override { return frames_; }
  int64_t localNowTicks() const override;

 private:
  int64_t startTicks_;
  float delta_ = 0, unscaled_ = 0, scale_ = 1;
  double time_ = 0, realtime_ = 0;
  uint64_t frames_ = 0;
};

}  // namespace zx
