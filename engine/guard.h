#pragma once
// Runs game code from the frame loop: an exception is logged and goes no further, so one faulty
// callback cannot take the frame (or the device) down with it.

#include <exception>

#include <spdlog/spdlog.h>

namespace zx {

template <class F>
void guarded(const char* what, F&& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    spdlog::error("{} threw: {}", what, e.what());
  } catch (...) {
    spdlog::error("{} threw a non-standard exception", what);
  }
}

}  // namespace zx
