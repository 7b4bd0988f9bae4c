#pragma once
// The match board as plain state: sixteen pawns on their routes, the pawns standing on every
// square in order of arrival, joints, and the rules of a single move. The controllers animate
// what these functions decide; every device runs them on the same inputs in the same order.

#include <array>
#include <cstdint>
#include <vector>

#include "rules/board_topology.h"

namespace zx::rules {

// A pawn by seat and number: seat * 4 + index.
using PawnCode = uint8_t;
constexpr PawnCode pawnCode(int seat, int index) {
  return static_cast<PawnCode>(seat * kPawnsPerSeat + index);
}
constexpr int seatOf(PawnCode p) { return p / kPawnsPerSeat; }
constexpr int indexOf(PawnCode p) { return p % kPawnsPerSeat; }
constexpr PawnCode kNoPawn = 0xff;

struct RuleSet {
  bool canMakeJoint = false;                   // Master
  bool needToKillOpponentToEnterHome = false;  // Master and Quick
  bool quick = false;                          // the first pawn home finishes the player
};

struct PawnState {
  int currentPosition = -1;  // index into the seat's route; -1 in the yard
  bool isOnBoard = false;
  PawnCode pawnInJoint = kNoPawn;
  bool mainInJoint = false;
};

struct SquareState {
  std::array<PawnCode, kPawns> pawns{};
  uint8_t count = 0;
};

// What an arrival did, for the controllers to show.
struct Arrival {
  int square = -1;
  std::vector<PawnCode> captured;  // sent back to their yards, partners included
  bool jointFormed = false;
  bool jointDissolved = false;
  int pawnsHome = 0;  // 0, 1, or 2 when a joint came home
};

class LudoBoard {
 public:
  explicit LudoBoard(RuleSet rules = {}, const BoardTopology& topology = standardTopology());

  const RuleSet& rules() const { return rules_; }
  const BoardTopology& topology() const { return *topology_; }
  const PawnState& pawn(PawnCode p) const { return pawns_[p]; }
  const SquareState& square(int id) const { return squares_[id]; }
  int squareOf(int seat, int routeIndex) const { return topology_->routes[seat][routeIndex]; }
  bool isProtectedPlace(int square) const { return topology_->isProtectedPlace[square]; }
  bool inJoint(PawnCode p) const { return pawns_[p].pawnInJoint != kNoPawn; }
  bool canEnterHome(int seat) const { return canEnterHome_[seat]; }
  void setCanEnterHome(int seat, bool open) { canEnterHome_[seat] = open; }

  // Whether the pawn may move a roll of `steps` (a joint moves half of it).
  bool canMove(PawnCode p, int steps) const;
  // The squares actually walked for a roll: halved for a joint.
  int effectiveSteps(PawnCode p, int steps) const { return inJoint(p) ? steps / 2 : steps; }
  // No pawn of the seat could move on any die value while its home column stays locked, because
  // of where the seat's own pawns stand (all waiting at the end of the track, or held there
  // behind their own joints; another seat's joint in front does not count, it moves on): a match
  // where every player left is in that state would never end, so the column opens for them.
  bool stuckBehindLock(int seat) const;
  // Starts a move the rules allowed: the pawn (and its joint partner) leave their square and
  // hold the destination at once; they join the destination square on arrive().
  void beginMove(PawnCode p, int steps);
  // Completes the move begun for p: lands it (with its partner), captures, forms or dissolves
  // a joint, and counts pawns come home.
  Arrival arrive(PawnCode p);
  // Back to the yard from wherever it stands, releasing a joint partner to its yard too.
  // Returns the pawns sent back.
  std::vector<PawnCode> sendToYard(PawnCode p);

  // Puts a pawn straight onto a route index (-1: the yard), last in its square's order; for
  // setting up positions.
  void place(PawnCode p, int routeIndex);
  // A pawn's place in the order of arrival on its square (0: first); 0 in the yard.
  int rankOnSquare(PawnCode p) const;
  // Sets every pawn at once, each square's pawns in the order of `rank`: a device taking a
  // match over from another's account of it. False, the board unchanged, when the pawns make
  // no board (a rank twice on one square, a joint whose partner does not answer).
  bool restore(const std::array<PawnState, kPawns>& pawns, const std::array<int, kPawns>& rank,
               const std::array<bool, kSeats>& canEnterHome);

  int pawnsHome(int seat) const;
  // A fingerprint of everything that decides later moves, seats named by `playerOfSeat`, so
  // that devices that see the board turned compare equal.
  uint64_t hash(const std::array<int, kSeats>& playerOfSeat) const;

 private:
  enum class MoveTest {
    LockMayOpen,  // the real rule: a stuck seat's column opens
    OwnPosition,  // the lock holds, and only the seat's own joints stop it
  };
  bool canMoveWith(PawnCode p, int steps, MoveTest test) const;
  bool removeFromSquare(int square, PawnCode p);
  void addToSquare(int square, PawnCode p);
  int countOwnedBy(const SquareState& sq, int seat) const;
  static bool onSquare(const SquareState& sq, PawnCode p);
  void release(PawnCode p);

  RuleSet rules_;
  const BoardTopology* topology_;
  std::array<PawnState, kPawns> pawns_{};
  std::vector<SquareState> squares_;
  std::array<bool, kSeats> canEnterHome_{};
};

}  // namespace zx::rules
