/*
 * Builds a device's services and registers them under their interfaces. Both entry points share
 * provideAll() and provideSocial() and differ in the transports they pass in: WebSocket and HTTP
 * to a server, or those of an in-memory network. Only the server variant also registers
 * NetworkReachability.
 */
#include "services/services.h"

#include <spdlog/spdlog.h>

#include "platform/backend.h"
#include "platform/chat.h"
#include "platform/credentials.h"
#include "platform/room.h"
#include "platform/social.h"
#include "services/chat_client.h"
#include "services/credential_store.h"
#include "services/dev_social_client.h"
#include "services/http_backend_transport.h"
#include "services/json_backend.h"
#include "services/local_network.h"
#include "services/room_client.h"
#include "services/server_reachability.h"
#include "services/url.h"
#include "services/websocket_transport.h"

namespace zx::services {

namespace {

TransportFactory webSockets(const ServerAddress& address, const char* path) {
  // The address is copied into the factory, but path stays a bare pointer and must outlive it; the
  // constants passed here do. Each call makes a new transport, as every connect needs its own.
  return [address, path]() -> std::unique_ptr<Transport> {
    return std::make_unique<WebSocketTransport>(IoThread::shared(), address, path);
  };
}

void provideAll(Device& device, TransportFactory rooms, TransportFactory chat,
                std::shared_ptr<BackendTransport> backend) {
  device.provide<RoomClient>(std::make_shared<NetworkRoomClient>(device, std::move(rooms)));
  device.provide<ChatClient>(std::make_shared<NetworkChatClient>(device, std::move(chat)));
  device.provide<Backend>(std::make_shared<JsonBackend>(device, std::move(backend)));
}

void provideSocial(Device& device, DevSocialSetup setup) {
  // Taken out before setup is moved into the social client, so that the device and that client use
  // the same store.
  auto credentials = setup.credentials;
  device.provide<CredentialStore>(std::move(credentials));
  device.provide<SocialClient>(std::make_shared<DevSocialClient>(device, std::move(setup)));
}

}  // namespace

bool provideNetworkServices(Device& device, const std::string& serverUrl,
                            const NetworkOptions& options) {
  auto address = parseServerUrl(serverUrl);
  // Checked before anything is registered, so a false result leaves the device unchanged.
  if (!address) {
    spdlog::error("services: cannot read the server address '{}'", serverUrl);
    return false;
  }
  // An empty socialUrl falls back to the game server's address. An unreadable one is not fatal:
  // the other services are still provided and the function returns true.
  auto social = options.socialUrl.empty() ? address : parseServerUrl(options.socialUrl);
  if (!social) {
    spdlog::error("services: cannot read the social provider address '{}'; social login is off",
                  options.socialUrl);
  }
  provideAll(device, webSockets(*address, kRoomPath), webSockets(*address, kChatPath),
             std::make_shared<HttpBackendTransport>(IoThread::shared(), *address));
  device.provide<NetworkReachability>(std::make_shared<ServerReachability>(device, *address));
  // The provider gets a connection of its own, so graph reads never queue behind the backend.
  std::shared_ptr<HttpBackendTransport> provider;
  if (social) provider = std::make_shared<HttpBackendTransport>(IoThread::shared(), *social);
  GraphGet graph;
  if (provider)
    graph = [provider](const std::string& target, const std::string& bearer,
                       std::function<void(BackendReply)> done) {
      // The closure shares ownership of the provider, so the transport lives as long as the graph
      // function does.
      provider->get(target, bearer, std::move(done));
    };
  // Without a readable social address, provider is null and graph is an empty function. An empty
  // app id is passed on as it is, unlike in provideLocalServices().
  provideSocial(device, {options.socialAppId, options.dataDir, makeCredentialStore(options.dataDir),
                         provider, std::move(graph)});
  return true;
}

void provideLocalServices(Device& device, LocalNetwork& network, const NetworkOptions& options) {
  const std::string& tag = device.name();
  // The device name tags each of its transports, so the network can tell the devices apart.
  provideAll(device, network.roomTransports(tag), network.chatTransports(tag),
             network.backendTransport(tag));
  // The social client gets a backend transport from a second call, separate from the one handed to
  // JsonBackend above.
  provideSocial(device, {options.socialAppId.empty() ? "local" : options.socialAppId,
                         options.dataDir, makeCredentialStore(options.dataDir),
                         network.backendTransport(tag), network.devGraph()});
}

}  // namespace zx::services
