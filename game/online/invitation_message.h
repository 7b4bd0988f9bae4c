#pragma once
// The private-room invitation sent over the chat service as a private message:
//   INVITE_TO_PLAY_PRIVATE;<inviter's shown name>;<stake>;<eight-digit room code>
// Anyone can send a private message, so the receiving side trusts none of it: the stake must be
// one the game offers and the code eight digits, or the message is dropped.

#include <optional>
#include <string>
#include <string_view>

namespace zx::online {

struct Invitation {
  std::string inviterName;  // shown in the dialog; cleaned of control characters, shortened
  int stake = 0;
  std::string roomCode;
};

inline constexpr const char* kInvitationTag = "INVITE_TO_PLAY_PRIVATE";
// Longer private messages are not invitations this game sends.
inline constexpr size_t kMaxInvitationBytes = 512;
inline constexpr size_t kMaxInviterNameBytes = 48;

// The message text for `invitation` (the name as given).
std::string formatInvitation(const std::string& inviterName, int stake,
                             const std::string& roomCode);
// The invitation in `message`, or nothing with `why` saying what was wrong.
std::optional<Invitation> parseInvitation(std::string_view message, std::string& why);
// Eight ASCII digits: a private room's code.
bool isRoomCode(std::string_view code);
// One of the stakes the table selection offers.
bool isOfferedStake(int stake);

}  // namespace zx::online
