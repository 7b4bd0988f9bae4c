/*
 * Supplies the real clock: whole seconds since the Unix epoch, read afresh on each call.
 */
#include "server/core/connection.h"

#include <chrono>

namespace zx::server {

NowFn systemNow() {
  return [] {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
  };
}

}  // namespace zx::server
