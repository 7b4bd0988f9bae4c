#pragma once
// What a guest login makes up on the device: the identifier the account is found by, and the
// name a new guest account starts with.

#include <string>

#include "platform/engine.h"

namespace zx::online {

// A random identifier: 36 lower-case characters, hex in groups of 8-4-4-4-12, version 4.
std::string newDeviceIdentifier(Random& random);
// "Guest" followed by eight digits, each from 0 to 8.
std::string newGuestName(Random& random);

}  // namespace zx::online
