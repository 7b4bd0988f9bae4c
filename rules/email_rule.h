#pragma once
// The e-mail check of the registration form, which the server applies again because it cannot
// trust the client's. Case-sensitive: a lower-case or quoted local part, "@", then a bracketed
// IPv4 address or dotted labels ending in a 2 to 24 character label of lower-case letters,
// digits and "-".

#include <string_view>

namespace zx::rules {

bool isValidEmail(std::string_view email);

}  // namespace zx::rules
