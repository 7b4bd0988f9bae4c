#pragma once
// The current device's game backend client. Without one (a device set up without services)
// requests are logged and dropped.

#include <string_view>

#include "platform/backend.h"

namespace zx {

// Null, with a log line naming `request`, when the device has no backend client.
Backend* deviceBackend(std::string_view request);

// A failure callback that only logs.
BackendFailed logBackendFailure(std::string_view request);

}  // namespace zx
