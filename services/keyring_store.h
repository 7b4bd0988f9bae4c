#pragma once
// The user's keyring (the desktop secret service, through libsecret) as a CredentialStore.
// Optional twice: builds without libsecret have none, and at run time it is used only when a
// session bus is there and the keyring answers a first lookup within a short time. Each call
// is bounded by a deadline, so a locked keyring waiting for its unlock prompt cannot stall the
// frame: a secret the keyring does not take goes to the owner-only file instead.
// ZANDORIX_KEYRING=off keeps the keyring out.

#include <memory>
#include <string>

#include "platform/credentials.h"

namespace zx::services {

// Null when there is no keyring to use.
std::shared_ptr<CredentialStore> openKeyringStore(const std::string& dataDir);

}  // namespace zx::services
