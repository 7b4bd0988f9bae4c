#pragma once
// The rules for the texts players choose (names, ids, chat, room keys) that other players see or
// that select someone, one for the game and the server: UTF-8 that decodes (no overlong forms, no
// surrogates, nothing past U+10FFFF), and none of the characters that hide, reorder or fake text.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace zx::rules {

bool isValidUtf8(std::string_view text);
// The characters of a text as a person counts them: every byte that does not continue a
// sequence, so malformed text counts too.
std::size_t codePointCount(std::string_view text);
// C0 controls, DEL and C1 controls among the characters that decode.
bool hasControlChars(std::string_view text);
// Valid UTF-8 without control characters: names and ids that end up on a screen or a log line.
bool isCleanName(std::string_view text);
// A clean name without bidirectional formatting (U+061C, U+200E, U+200F, U+202A-U+202E,
// U+2066-U+2069) or invisible characters (U+00AD, U+180E, U+200B-U+200D, U+2060-U+2064,
// U+FEFF): the names players give themselves.
bool isPrintableName(std::string_view text);

inline constexpr std::size_t kMaxPlayerNameBytes = 64;
// A name a player typed (the nickname dialog, the profile editor) as the server takes it: white
// space around it trimmed, then 1 to kMaxPlayerNameBytes bytes of a printable name; else nullopt.
std::optional<std::string> acceptedPlayerName(std::string_view typed);

}  // namespace zx::rules
