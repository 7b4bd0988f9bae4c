#pragma once
// Wiring over the in-memory network: a device gets the same clients as from services.h, but
// its pipes lead into a server core in this process. Only the simulator and the tests link
// this library; the client talks to a real server and so does not carry the server core.
//
// The harness and the simulator set up N devices on one network like this:
//   services::LocalNetworkConfig config;  // latency [min, max] ms per message, seed
//   config.minLatencyMs = 20;
//   config.maxLatencyMs = 80;
//   config.seed = 7;
//   services::LocalNetwork net(config);   // declared before the runtime: outlives the devices
//   headless::Runtime runtime;
//   runtime.addStepHook(net.stepHook());
//   for (int i = 0; i < 4; ++i) {
//     DeviceConfig device;
//     device.name = "phone" + std::to_string(i);
//     services::provideLocalServices(runtime.add(device), net);
//   }
// Each device's connections carry its name as tag (net.cut("phone2") drops its network).

#include "platform/engine.h"
#include "services/local/local_network.h"
#include "services/services.h"

namespace zx::services {

// Clients over `network`, which must be pumped (its step hook) for anything to arrive. The
// social client answers at once (no latency); its app id defaults to "local".
void provideLocalServices(Device& device, LocalNetwork& network,
                          const NetworkOptions& options = {});

}  // namespace zx::services
