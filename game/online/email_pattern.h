#pragma once
// The registration form's e-mail check, applied case-sensitively: a lower-case or quoted local
// part, "@", then a bracketed IPv4 address or dotted labels ending in a 2 to 24 character label
// of lower-case letters, digits and "-".

#include <string_view>

namespace zx::online {

bool IsValidEmail(std::string_view email);

}  // namespace zx::online
