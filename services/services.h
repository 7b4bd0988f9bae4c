#pragma once
// Wiring: gives a device its room, chat and backend clients (device.service<RoomClient>() and
// friends), talking either to a zandorix-server or to an in-memory LocalNetwork.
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
//
// Besides the three clients a device gets a SocialClient (the development identity provider)
// and a CredentialStore (the user's keyring or an owner-only file in the data folder).

#include <string>

#include "platform/engine.h"

namespace zx::services {

class LocalNetwork;

// Paths of the realtime services on the server's port.
inline constexpr const char* kRoomPath = "/v1/room";
inline constexpr const char* kChatPath = "/v1/chat";

struct NetworkOptions {
  std::string dataDir;      // the device's data folder; empty: identity and secrets in memory only
  std::string socialUrl;    // the social provider's base address; empty: the game server's own
  std::string socialAppId;  // the game's id at the social network; empty: social login off
};

// Clients of the server at `serverUrl` ("ws://127.0.0.1:7350" or "http://..."; rooms and chat
// over WebSocket, the backend over HTTP, all on the shared network thread). False, with
// nothing provided, when the address cannot be read.
bool provideNetworkServices(Device& device, const std::string& serverUrl,
                            const NetworkOptions& options = {});

// Clients over `network`, which must be pumped (its step hook) for anything to arrive. The
// social client answers at once (no latency); its app id defaults to "local".
void provideLocalServices(Device& device, LocalNetwork& network,
                          const NetworkOptions& options = {});

}  // namespace zx::services
