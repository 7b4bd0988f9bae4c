#pragma once
// The room events of a match as typed commands: every code by name, one encoder and one parser
// per command. Parsing checks the field count, the number syntax (decimal, no sign, no leading
// zeros) and the ranges, so no received value can index out of bounds; a refusal carries its
// reason for the log line. Legality against the match's state is check() in match_state.h.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace zx::rules {

// The content of a room event: nothing, a 32-bit integer or a text of ';'-separated fields.
using Content = std::variant<std::monostate, std::int32_t, std::string>;

enum class EventCode : uint8_t {
  DiceRoll = 50,
  PawnMove = 51,
  PawnRemove = 52,
  BeginPrivateGame = 171,
  NextPlayerTurn = 172,
  StartWithBots = 173,
  StartGame = 174,
  SendChatMessage = 175,
  SendChatEmojiMessage = 176,
  AddFriend = 177,
  FinishedGame = 178,
  ReadyToPlay = 179,
  // A refereed match deals the dice (dice_seed.h): the current player's device asks for its
  // throw (int: its player index) and the server raises the DiceRoll to every device, itself as
  // sender (actor 0); after the match the server reveals the seed (text: 64 hex digits).
  ThrowRequest = 180,
  SeedRevealed = 181,
  // A player whose connection went away keeps their seat for a while (the server's grace
  // period): the server tells the others (text: the nickname) when they go and when they are
  // back, sends the returning device the match as it stands (text: match_restore.h), and ends
  // an away player's turn when a device's ring for it ran out and it asks (text: "player;turn").
  PlayerAway = 182,
  PlayerBack = 183,
  MatchRestored = 184,
  TurnTimeOut = 185,
  FriendButtonPressed = 192,  // raised by the friends screens; nobody handles it
  MatchScreenStarted = 198,   // raised once by the match screen at its start; nobody handles it
};
constexpr uint8_t code(EventCode c) { return static_cast<uint8_t>(c); }

// --- the commands of a turn ---------------------------------------------------------------------
struct DiceRoll {
  int value;   // 1..6
  int player;  // the thrower's player index
};
struct PawnMove {
  int pawn;    // 0..3 within the owner's seat
  int player;  // the owner's player index
  int steps;   // the thrown value, not halved for a joint
};
struct PawnRemove {
  int player;
  int pawn;
};
struct NextPlayerTurn {
  int player;  // the sender's own player index
};
struct FinishedGame {
  int player;  // on the wire: that player's nickname
};
using TurnCommand = std::variant<DiceRoll, PawnMove, PawnRemove, NextPlayerTurn, FinishedGame>;

// --- the other events of a match ----------------------------------------------------------------
// On the wire "phrase;nickname": the nickname is the last field, so a phrase may hold ';'.
struct ChatText {
  std::string text;  // a phrase, or the emoji number as decimal text
  std::string nickname;
};
struct AddFriend {
  std::string sender;
  std::string shownName;
  std::string target;
};

template <class T>
using Parsed = std::variant<T, std::string>;  // the command, or why it was refused

// The players of the match in player-index order, by identifier (the nickname on the wire).
using PlayerIds = std::vector<std::string>;

EventCode codeOf(const TurnCommand& c);
Content encode(const TurnCommand& c, const PlayerIds& players);
// Any turn command by its code; a code that is no turn command is refused.
Parsed<TurnCommand> parseTurnCommand(uint8_t code, const Content& c, const PlayerIds& players);

Content encode(const ChatText& c);
Content encode(const AddFriend& c);
Parsed<ChatText> parseChatText(const Content& c);
Parsed<AddFriend> parseAddFriend(const Content& c);

// Splits at ';' keeping empty fields.
std::vector<std::string_view> splitFields(std::string_view text);
// A decimal without sign or leading zeros, at most 9 digits; -1 when it is not one.
int parseDecimal(std::string_view field);

}  // namespace zx::rules
