#pragma once
// The device's clients over given pipes, shared by the server wiring (services.h) and the
// in-memory network's (services/local/local_services.h), so both give a device the same set.

#include <memory>

#include "platform/engine.h"
#include "services/backend_transport.h"
#include "services/dev_social_client.h"
#include "services/transport.h"

namespace zx::services {

// The room, chat and backend clients; `redirects` (may be null) reach the other nodes a room
// service sends the room client to.
void provideClients(Device& device, TransportFactory rooms, TransportFactory chat,
                    std::shared_ptr<BackendTransport> backend,
                    AddressedTransports redirects = nullptr);
// The development identity provider and the credential store it keeps its secrets in.
void provideSocial(Device& device, DevSocialSetup setup);

}  // namespace zx::services
