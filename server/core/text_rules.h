#pragma once
// Checks of the texts players choose (names, ids) that other players see or that select
// someone: valid UTF-8, and none of the characters that hide, reorder or fake text.

#include <string_view>

namespace zx::server {

bool isValidUtf8(std::string_view text);
// C0 controls, DEL and C1 controls.
bool hasControlChars(std::string_view text);
// A printable name: valid UTF-8 without controls, bidirectional formatting (U+061C, U+200E,
// U+200F, U+202A-U+202E, U+2066-U+2069) or invisible characters (U+00AD, U+180E,
// U+200B-U+200D, U+2060-U+2064, U+FEFF).
bool isPrintableName(std::string_view text);

}  // namespace zx::server
