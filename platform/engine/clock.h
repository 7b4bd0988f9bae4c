#pragma once
// The device's clock: frame times, the time scale, and the local date.

#include <cstdint>

namespace zx {

class Time {
 public:
  virtual ~Time() = default;
  // The frame loop, for the update step. Scaled frame time.
  virtual float deltaTime() const = 0;
  // No caller outside the engine's tests: the clock's frame time.
  virtual float unscaledDeltaTime() const = 0;
  // Tests (a paused game would set 0): scaled time runs this many times as fast as the clock.
  virtual float timeScale() const = 0;
  virtual void setTimeScale(float scale) = 0;
  // The autopilot pacing its taps, Animator timing its states. Scaled seconds since the device
  // started.
  virtual double time() const = 0;
  // The room client's background time-out and the audio recording. Unscaled seconds since the
  // device started.
  virtual double realtime() const = 0;
  // Tests: frames run so far.
  virtual uint64_t frameCount() const = 0;
  // Player data stamping logins and the free wheel spin. The device clock's local date and time
  // in ticks: 100 ns units since 1 January of year 1.
  virtual int64_t localNowTicks() const = 0;
};

}  // namespace zx
