#pragma once
// What a device that comes back into a running match needs to play on: the match state as the
// referee holds it (board, current player, phase, last throw, sixes, bots' counter, who is
// still playing, who finished in which order, who is away), the board hash at every turn start
// so far and the throws dealt so far. Everything is by player index, never by seat, so that a
// device that turns the board its own way restores the same match (equal hashes).
//
// Text form (the content of the MatchRestored event): "key=value" fields joined by ';', lists
// by ',', decimals without sign or leading zeros; docs/match.md lists the keys.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "rules/match_commands.h"
#include "rules/match_state.h"

namespace zx::rules {

struct MatchRestore {
  PlayerIds playerIds;  // by player index, bots included
  struct Pawn {
    int route = -1;    // index into its seat's route; -1 in the yard
    int partner = -1;  // the pawn index (same player) of a joint partner; -1 when none
    bool main = false;
    int rank = 0;  // place in the order of arrival on its square
  };
  int players = 0;
  int currentPlayer = 0;
  TurnPhase phase = TurnPhase::Throw;
  int lastThrow = 0;
  int sixesInARow = 0;
  bool extraThrow = false;
  int botCounter = 0;
  std::vector<bool> active, finished, departing, away;  // by player index
  std::vector<int> finishingOrder;
  std::vector<bool> canEnterHome;          // by player index
  std::vector<std::array<Pawn, 4>> pawns;  // by player index, then pawn index
  // The decision of the last throw, with movable pawns as the current player's pawn indices.
  MoveDecision::Kind decisionKind = MoveDecision::Kind::EndTurn;
  bool thirdSix = false, nextShotPossible = false;
  int decisionSixes = 0;
  std::vector<int> movable;
  int autoPawn = -1;
  std::vector<std::uint64_t> turnHashes;  // at every turn start so far, the current one last
  std::vector<int> throws;                // every throw dealt so far, in order
};

// The state as it stands, without the players' ids, the turn hashes, the throws and who is away.
MatchRestore captureRestore(const MatchState& state);
// Takes the match over into `state`, started with the device's own setup (seats, bots, bot
// script); the reason when the account does not fit it (another player count, no board).
std::optional<std::string> restoreInto(const MatchRestore& restore, MatchState& state);

std::string encode(const MatchRestore& restore);
Parsed<MatchRestore> parseMatchRestore(const std::string& text);

}  // namespace zx::rules
