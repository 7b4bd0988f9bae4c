/*
 * Gives a device clients whose room, chat and backend pipes all come from the in-memory network
 * under the device's name, and a social client that also uses the network's development graph.
 */
#include "services/local/local_services.h"

#include "services/credential_store.h"
#include "services/wiring.h"

namespace zx::services {

void provideLocalServices(Device& device, LocalNetwork& network, const NetworkOptions& options) {
  const std::string& tag = device.name();
  provideClients(device, network.roomTransports(tag), network.chatTransports(tag),
                 network.backendTransport(tag));
  provideSocial(device, {options.socialAppId.empty() ? "local" : options.socialAppId,
                         options.dataDir, makeCredentialStore(options.dataDir),
                         network.backendTransport(tag), network.devGraph()});
}

}  // namespace zx::services
