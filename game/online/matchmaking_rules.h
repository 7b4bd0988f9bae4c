#pragma once
// The checks matchmaking makes on what other devices put into a room, so that every device
// takes the same decision (or leaves) from the same text.

#include <optional>
#include <string>

#include "game/config/enums.h"

namespace zx::online {

// The name an opponent without a readable profile name is shown with.
inline constexpr const char* FallbackOpponentName = "Guest857643";

// "fp": the first seat, a decimal in [0, seats); nullopt when malformed or out of range.
std::optional<int> parseFirstSeat(const std::string& text, int seats);
// "AvatarIndex": a built-in picture's index in [0, pictures); 0 for anything else.
int avatarIndexOr0(const std::string& text, int pictures);
// "pc": a private table's stake, one of the table stakes; nullopt otherwise.
std::optional<int> parseStake(const std::string& text);
// "pr": a private table's rule mode by name ("Classic", "Quick", "Master"); nullopt otherwise.
std::optional<MyGameMode> parseMode(const std::string& text);
// A private room code: exactly eight decimal digits.
bool isPrivateCode(const std::string& code);
// A server's refusal as the player reads it: a capital first letter and a full stop.
std::string asSentence(const std::string& serverText);

}  // namespace zx::online
