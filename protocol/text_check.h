#pragma once
// What the realtime services accept in a `text` field: UTF-8 that decodes (no overlong forms,
// no surrogates, nothing past U+10FFFF), and, in names and ids, no control characters
// (C0, DEL, C1), so that a name shown on another player's screen or written to a log line
// cannot rewrite it.

#include <string_view>

namespace zx::protocol {

bool isValidUtf8(std::string_view text);
// Valid UTF-8 without control characters.
bool isCleanName(std::string_view text);

}  // namespace zx::protocol
