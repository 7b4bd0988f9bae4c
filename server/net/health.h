#pragma once
// Figures for GET /health and the logs.

#include <cstddef>

namespace zx::server::net {

// Resident memory of this process in KiB (0 when unknown).
std::size_t residentKb();

}  // namespace zx::server::net
