#include "services/services.h"

#include <spdlog/spdlog.h>

#include "services/credential_store.h"
#include "services/dev_social_client.h"
#include "services/http_backend_transport.h"
#include "services/server_reachability.h"
#include "services/url.h"
#include "services/websocket_transport.h"
#include "services/wiring.h"

namespace zx::services {

namespace {

TransportFactory webSockets(const ServerAddress& address, const char* path) {
  // The address is copied into the factory, but path stays a bare pointer and must outlive it; the
  // constants passed here do. Each call makes a new transport, as every connect needs its own.
  return [address, path]() -> std::unique_ptr<Transport> {
    return std::make_unique<WebSocketTransport>(IoThread::shared(), address, path);
  };
}

// A redirect names another node of the same service by its ws:// address.
AddressedTransports roomsAnywhere() {
  return [](const std::string& url) -> std::unique_ptr<Transport> {
    auto address = parseServerUrl(url);
    if (!address) {
      spdlog::error("services: cannot read the redirect address '{}'", url);
      return nullptr;
    }
    return std::make_unique<WebSocketTransport>(IoThread::shared(), *address, kRoomPath);
  };
}

}  // namespace

bool provideNetworkServices(Device& device, const std::string& serverUrl,
                            const NetworkOptions& options) {
  auto address = parseServerUrl(serverUrl);
  if (!address) {
    spdlog::error("services: cannot read the server address '{}'", serverUrl);
    return false;
  }
  auto social = options.socialUrl.empty() ? address : parseServerUrl(options.socialUrl);
  if (!social) {
    spdlog::error("services: cannot read the social provider address '{}'; social login is off",
                  options.socialUrl);
  }
  provideClients(device, webSockets(*address, kRoomPath), webSockets(*address, kChatPath),
                 std::make_shared<HttpBackendTransport>(IoThread::shared(), *address),
                 roomsAnywhere());
  device.provide<NetworkReachability>(std::make_shared<ServerReachability>(device, *address));
  // The provider gets a connection of its own, so graph reads never queue behind the backend.
  std::shared_ptr<HttpBackendTransport> provider;
  if (social) provider = std::make_shared<HttpBackendTransport>(IoThread::shared(), *social);
  GraphGet graph;
  if (provider)
    graph = [provider](const std::string& target, const std::string& bearer,
                       std::function<void(BackendReply)> done) {
      provider->get(target, bearer, std::move(done));
    };
  provideSocial(device, {options.socialAppId, options.dataDir, makeCredentialStore(options.dataDir),
                         provider, std::move(graph)});
  return true;
}

}  // namespace zx::services
