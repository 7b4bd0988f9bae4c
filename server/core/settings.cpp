/*
 * Overwrites the two password-hash cost fields in place; the other settings keep their values.
 */
#include "server/core/settings.h"

#include <sodium.h>

namespace zx::server {

void fastHashingForTests(AccountSettings& settings) {
  settings.pwhashOpsLimit = crypto_pwhash_OPSLIMIT_MIN;
  settings.pwhashMemLimit = crypto_pwhash_MEMLIMIT_MIN;
}

}  // namespace zx::server
