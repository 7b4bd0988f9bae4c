/*
 * Turns each refusal into a fixed phrase for people to read, and streams that same phrase. The
 * texts are string literals, so the returned views stay valid for the whole run.
 */
#include "rules/refusal.h"

#include <ostream>

namespace zx::rules {

std::string_view describe(Refusal why) {
  // There is no default case, so that compilers which check switches over enums can warn when a
  // new Refusal has no text here.
  switch (why) {
    case Refusal::UnknownSender:
      return "unknown sender";
    case Refusal::NotTheSender:
      return "sender is not the player it names";
    case Refusal::NoDieValue:
      return "no die value";
    case Refusal::NotYourTurn:
      return "not that player's turn";
    case Refusal::NoThrowDue:
      return "no throw is due";
    case Refusal::NoThrowToMove:
      return "no throw of that value to move";
    case Refusal::BoardRefusesMove:
      return "the board refuses the move";
    case Refusal::NoSuchPawn:
      return "no such pawn";
    case Refusal::SenderHasLeft:
      return "the sender has left";
    case Refusal::MoveUnderWay:
      return "a move is under way";
    case Refusal::Malformed:
      return "the event does not parse";
    case Refusal::NoSeat:
      return "the sender plays no seat";
    case Refusal::NoDeviceRemovesPawns:
      return "no device removes pawns";
    case Refusal::ThrowsFromServer:
      return "the throws of this match come from the server";
    case Refusal::NoDealtThrows:
      return "this match deals no throws";
    case Refusal::NotFinished:
      return "the sender has not brought their pawns home";
    case Refusal::FinishAnnounced:
      return "the finish is announced";
    case Refusal::MatchOver:
      return "the match is over";
    case Refusal::TurnOver:
      return "that turn is over";
  }
  // Reached only by a value that matches none of the cases, such as a number cast to Refusal.
  return "refused";
}

std::ostream& operator<<(std::ostream& out, Refusal why) { return out << describe(why); }

}  // namespace zx::rules
