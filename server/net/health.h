#pragma once
// Figures for GET /health and the logs.

#include <cstddef>

namespace zx::server::net {

// Resident memory of this process in KiB (0 when unknown).
std::size_t residentKb();
// CPU time (user + system) this process has used, in seconds.
double cpuSeconds();

}  // namespace zx::server::net
