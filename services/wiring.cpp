/*
 * Builds the concrete clients over the transports it is handed and registers each with the device
 * under its platform interface.
 */
#include "services/wiring.h"

#include "platform/backend.h"
#include "platform/chat.h"
#include "platform/credentials.h"
#include "platform/room.h"
#include "platform/social.h"
#include "services/chat_client.h"
#include "services/credential_store.h"
#include "services/json_backend.h"
#include "services/room_client.h"

namespace zx::services {

void provideClients(Device& device, TransportFactory rooms, TransportFactory chat,
                    std::shared_ptr<BackendTransport> backend, AddressedTransports redirects) {
  auto roomClient = std::make_shared<NetworkRoomClient>(device, std::move(rooms));
  // Has to come before the registration, which moves the pointer away.
  if (redirects) roomClient->followRedirects(std::move(redirects));
  device.provide<RoomClient>(std::move(roomClient));
  device.provide<ChatClient>(std::make_shared<NetworkChatClient>(device, std::move(chat)));
  device.provide<Backend>(std::make_shared<JsonBackend>(device, std::move(backend)));
}

void provideSocial(Device& device, DevSocialSetup setup) {
  // Copied out first, because the setup itself is moved into the social client below.
  auto credentials = setup.credentials;
  device.provide<CredentialStore>(std::move(credentials));
  device.provide<SocialClient>(std::make_shared<DevSocialClient>(device, std::move(setup)));
}

}  // namespace zx::services
