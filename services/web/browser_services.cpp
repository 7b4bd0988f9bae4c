#include "services/web/browser_services.h"

#include <memory>

#include "platform/backend.h"
#include "platform/chat.h"
#include "platform/credentials.h"
#include "platform/network.h"
#include "platform/room.h"
#include "platform/social.h"
#include "services/chat_client.h"
#include "services/credential_store.h"
#include "services/dev_social_client.h"
#include "services/device_link.h"
#include "services/json_backend.h"
#include "services/room_client.h"
#include "services/web/browser_websocket_transport.h"
#include "services/web/fetch_backend_transport.h"

namespace zx::services {

namespace {

TransportFactory browserSockets(std::string url) {
  return [url = std::move(url)]() -> std::unique_ptr<Transport> {
    return std::make_unique<BrowserWebSocketTransport>(url);
  };
}

// Reachable when the server answers its health check.
class HealthReachability final : public NetworkReachability {
 public:
  HealthReachability(Device& device, std::shared_ptr<FetchBackendTransport> http)
      : link_(DeviceLink::create(device)), http_(std::move(http)) {}
  ~HealthReachability() override { link_->detach(); }
  void check(std::function<void(bool)> done) override {
    http_->get("/health", "", [link = link_, done = std::move(done)](BackendReply reply) {
      link->post([done, ok = reply.status == 200] { done(ok); });
    });
  }

 private:
  std::shared_ptr<DeviceLink> link_;
  std::shared_ptr<FetchBackendTransport> http_;
};

}  // namespace

void provideBrowserServices(Device& device, const BrowserServer& server,
                            const NetworkOptions& options) {
  device.provide<RoomClient>(
      std::make_shared<NetworkRoomClient>(device, browserSockets(server.socketBase + kRoomPath)));
  device.provide<ChatClient>(
      std::make_shared<NetworkChatClient>(device, browserSockets(server.socketBase + kChatPath)));
  device.provide<Backend>(std::make_shared<JsonBackend>(
      device, std::make_shared<FetchBackendTransport>(server.httpBase)));
  device.provide<NetworkReachability>(std::make_shared<HealthReachability>(
      device, std::make_shared<FetchBackendTransport>(server.httpBase, std::chrono::seconds(3))));
  // The provider gets a queue of its own, so graph reads never wait behind the backend.
  auto provider = std::make_shared<FetchBackendTransport>(
      options.socialUrl.empty() ? server.httpBase : options.socialUrl);
  GraphGet graph = [provider](const std::string& target, const std::string& bearer,
                              std::function<void(BackendReply)> done) {
    provider->get(target, bearer, std::move(done));
  };
  auto credentials = makeCredentialStore(options.dataDir);
  device.provide<CredentialStore>(credentials);
  device.provide<SocialClient>(std::make_shared<DevSocialClient>(
      device, DevSocialSetup{options.socialAppId, options.dataDir, credentials, provider,
                             std::move(graph)}));
}

}  // namespace zx::services
