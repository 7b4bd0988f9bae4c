#include "services/services.h"

#include <spdlog/spdlog.h>

#include "platform/backend.h"
#include "platform/chat.h"
#include "platform/room.h"
#include "services/chat_client.h"
#include "services/http_backend_transport.h"
#include "services/json_backend.h"
#include "services/local_network.h"
#include "services/room_client.h"
#include "services/url.h"
#include "services/websocket_transport.h"

namespace zx::services {

namespace {

TransportFactory webSockets(const ServerAddress& address, const char* path) {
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

}  // namespace

bool provideNetworkServices(Device& device, const std::string& serverUrl) {
  auto address = parseServerUrl(serverUrl);
  if (!address) {
    spdlog::error("services: cannot read the server address '{}'", serverUrl);
    return false;
  }
  provideAll(device, webSockets(*address, kRoomPath), webSockets(*address, kChatPath),
             std::make_shared<HttpBackendTransport>(IoThread::shared(), *address));
  return true;
}

void provideLocalServices(Device& device, LocalNetwork& network) {
  const std::string& tag = device.name();
  provideAll(device, network.roomTransports(tag), network.chatTransports(tag),
             network.backendTransport(tag));
}

}  // namespace zx::services
