#pragma once
// The PostgreSQL schema as ordered migrations; migration i takes version i to i + 1. Append
// only; never edit a shipped one (a changed function comes back as a new migration with
// CREATE OR REPLACE).

#include <span>

namespace zx::server::pg {

std::span<const char* const> migrations();

// Statuses the server-side functions return or raise (as SQLSTATE) to roll back.
inline constexpr int kFnOk = 0;
inline constexpr int kFnNotFound = 1;
inline constexpr int kFnConflict = 2;
inline constexpr int kFnLimitExceeded = 3;
inline constexpr const char* kRaisedNotFound = "ZX404";
inline constexpr const char* kRaisedLimitExceeded = "ZX429";

}  // namespace zx::server::pg
