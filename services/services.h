#pragma once
// Wiring: gives a device its room, chat and backend clients (device.service<RoomClient>() and
// friends), talking to a zandorix-server. The in-memory network of the simulator and the tests has
// its own library (services/local/local_services.h), so the client does not carry the server core.
//
// Besides the three clients a device gets a SocialClient (the development identity provider)
// and a CredentialStore (the user's keyring or an owner-only file in the data folder).

#include <string>

#include "platform/engine.h"

namespace zx::services {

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

}  // namespace zx::services
