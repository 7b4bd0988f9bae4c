#pragma once
// Why a turn command is refused: by the rules (check, MatchState::apply) on every device, or by
// the server's referee, which also judges who may send what. describe() gives the reason that log
// lines and the referee's error replies carry.

#include <cstdint>
#include <iosfwd>
#include <string_view>

namespace zx::rules {

enum class Refusal : std::uint8_t {
  // the rules
  UnknownSender,     // the sender is no player of the match
  NotTheSender,      // the command names another player than its sender
  NoDieValue,        // a throw outside 1..6
  NotYourTurn,       // the player named is not the current player
  NoThrowDue,        // a throw while the current player must move or end the turn
  NoThrowToMove,     // a move without a throw of its value left to play
  BoardRefusesMove,  // no such pawn, or the board does not let it go that far
  NoSuchPawn,        // a pawn outside 0..3
  SenderHasLeft,     // a turn end of a player who left the match
  MoveUnderWay,      // a turn end while a pawn is still moving
  // the referee
  Malformed,             // the content does not parse as the command
  NoSeat,                // the sender plays no seat of the match
  NoDeviceRemovesPawns,  // a removal raised by a device: the board removes leavers' pawns itself
  ThrowsFromServer,      // a device's own throw where the server deals them
  NoDealtThrows,         // a throw asked of a match that deals none
  NotFinished,           // a finish announced before the pawns are home
  FinishAnnounced,       // a finish announced twice
  MatchOver,             // a command the match, being over, no longer takes
  TurnOver,              // a turn time-out for a turn that has ended
};

std::string_view describe(Refusal why);
// So that a test's failure names the refusal.
std::ostream& operator<<(std::ostream& out, Refusal why);

}  // namespace zx::rules
