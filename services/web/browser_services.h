#pragma once
// Wiring for the browser: gives a device its room, chat and backend clients over the browser's
// WebSocket and fetch, the development social login and the credential store in its data
// folder (kept in the browser's storage by the page), as provideNetworkServices does natively.

#include <string>

#include "platform/engine.h"
#include "services/services.h"

namespace zx::services {

struct BrowserServer {
  std::string socketBase;  // "ws://host:port" or "wss://host" (the page's origin by default)
  std::string httpBase;    // "http://host:port" or "https://host"
};

void provideBrowserServices(Device& device, const BrowserServer& server,
                            const NetworkOptions& options = {});

}  // namespace zx::services
