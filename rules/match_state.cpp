/*
 * Steps a match through its turns: throwDie sets the phase from the decision, beginMove and
 * completeMove play the value, and endTurn followed by beginTurn hands over to the next player.
 * apply() chains these for a command and playBotThrow() for a bot, so both change the state
 * through the same transitions. The transitions test little themselves; whether a command is legal
 * is judged beforehand by check(), which only reads. Players are named by index but pawns carry a
 * seat, and seatOfPlayer and playerOfSeat translate between the two.
 */
#include "rules/match_state.h"

#include <span>

namespace zx::rules {

void MatchState::start(const MatchSetup& setup) {
  *this = MatchState{};
  board = LudoBoard(setup.rules);
  players = setup.players;
  seatOfPlayer = setup.seatOfPlayer;
  // The inverse of seatOfPlayer: with two players at seats {2, 0}, playerOfSeat becomes {1, -1, 0,
  // -1}. Seats nobody plays keep the -1 set by the reset above.
  for (int p = 0; p < players; ++p) playerOfSeat[seatOfPlayer[p]] = p;
  const auto n = static_cast<size_t>(players);
  isBot = setup.bots;
  // The setup may list fewer bots than players; the rest count as humans, and surplus entries are
  // cut.
  isBot.resize(n, false);
  active.assign(n, true);
  finished.assign(n, false);
  departing.assign(n, false);
  botScript = setup.botScript;
  currentPlayer = inRange(setup.firstPlayer) ? setup.firstPlayer : 0;
}

int MatchState::activeCount() const {
  int n = 0;
  for (bool a : active) n += a;
  return n;
}

// Example: player 1 with a bot counter of 3 flips bit 56 and bits 40 and 41 of the board's hash.
uint64_t MatchState::hash() const {
  return board.hash(playerOfSeat) ^ (static_cast<uint64_t>(currentPlayer) << 56) ^
         (static_cast<uint64_t>(botCounter) << 40);
}

void MatchState::beginTurn() {
  phase = TurnPhase::Throw;
  lastThrow = 0;
  sixesInARow = 0;
  extraThrow = false;
  moving = kNoPawn;
}

const MoveDecision& MatchState::throwDie(int value) {
  decision = decideMove(board, seatOf(currentPlayer), value, sixesInARow);
  sixesInARow = decision.sixStepsCount;
  extraThrow = decision.nextShotPossible;
  // A third six or a value no pawn can play leaves lastThrow at 0 and goes straight to End, so
  // check() then refuses a PawnMove with NoThrowToMove.
  const bool playable = !decision.thirdSix && decision.kind != MoveDecision::Kind::EndTurn;
  lastThrow = playable ? value : 0;
  phase = playable ? TurnPhase::Move : TurnPhase::End;
  return decision;
}

void MatchState::beginMove(PawnCode pawn) {
  // The board must get the value before it is cleared below; from then on it cannot be played a
  // second time.
  board.beginMove(pawn, lastThrow);
  moving = pawn;
  lastThrow = 0;
  phase = TurnPhase::Moving;
}

MoveOutcome MatchState::completeMove() {
  MoveOutcome out;
  // Without a begun move the outcome is empty and the phase stays as it was.
  if (moving == kNoPawn) return out;
  // Read now, because `moving` is cleared before the seat is needed.
  const int seat = rules::seatOf(moving);
  out.arrival = board.arrive(moving);
  moving = kNoPawn;
  // Only ever raises the flag: the extra throw a six earned in throwDie survives a move that
  // captures nothing.
  if (!out.arrival.captured.empty() || out.arrival.pawnsHome > 0) extraThrow = true;
  // A pawn must come home in this very arrival; a count reached earlier does not report the finish
  // again.
  out.finishedNow = out.arrival.pawnsHome > 0 && board.pawnsHome(seat) >= pawnsNeeded();
  // The finishing move ends the turn even after a six or a capture.
  out.extraThrow = extraThrow && !out.finishedNow;
  phase = out.extraThrow ? TurnPhase::Throw : TurnPhase::End;
  return out;
}

void MatchState::endTurn() {
  // std::vector<bool> packs its bits and cannot back a span of bool, hence the copy into plain
  // bools.
  std::array<bool, kSeats> open{};
  for (int p = 0; p < players; ++p) open[p] = active[p];
  currentPlayer = nextActivePlayer(
      currentPlayer, std::span<const bool>(open.data(), static_cast<size_t>(players)));
}

void MatchState::recordFinish(int player) {
  // A repeated finish changes nothing, so a FinishedGame command after the move that already
  // recorded it adds no second place.
  if (!inRange(player) || finished[player]) return;
  finished[player] = true;
  active[player] = false;
  finishingOrder.push_back(player);
}

std::vector<PawnCode> MatchState::removePlayer(int player) {
  std::vector<PawnCode> sent;
  if (!inRange(player)) return sent;
  // Cleared even for a player no longer active, whose pawns are then left alone by the return
  // below.
  departing[player] = false;
  const bool wasPlaying = active[player];
  active[player] = false;
  if (!wasPlaying || finished[player]) return sent;
  for (int k = 0; k < kPawnsPerSeat; ++k)
    for (PawnCode p : board.sendToYard(pawnOf(player, k))) sent.push_back(p);
  return sent;
}

std::optional<Refusal> MatchState::apply(const TurnCommand& command, int sender) {
  // Checked before anything changes, so a refused command leaves the state untouched.
  if (auto why = check(*this, command, sender)) return why;
  struct {
    MatchState& s;
    void operator()(const DiceRoll& e) { s.throwDie(e.value); }
    void operator()(const PawnMove& e) {
      s.beginMove(s.pawnOf(e.player, e.pawn));
      // Arrives at once: the Moving phase does not outlast apply().
      MoveOutcome o = s.completeMove();
      if (o.finishedNow) s.recordFinish(e.player);
    }
    void operator()(const PawnRemove& e) { s.board.sendToYard(s.pawnOf(e.player, e.pawn)); }
    void operator()(const NextPlayerTurn&) {
      s.endTurn();
      s.beginTurn();
    }
    void operator()(const FinishedGame& e) { s.recordFinish(e.player); }
  } visitor{*this};
  std::visit(visitor, command);
  return std::nullopt;
}

// Example: at counter 4 the throw uses dieAt(5). If the bot also had to choose a pawn the counter
// ends at 6, and an extra throw uses dieAt(7).
void MatchState::playBotTurn() {
  // The value read once the pause before the throw has been counted.
  while (playBotThrow(botScript.dieAt(botCounter + 1))) {
  }
}

bool MatchState::playBotThrow(int value) {
  const int bot = currentPlayer;
  ++botCounter;  // the pause before the throw
  const MoveDecision d = throwDie(value);
  if (phase == TurnPhase::Move) {
    PawnCode pawn = d.autoPawn;
    if (d.kind == MoveDecision::Kind::Choose) {
      // Must come before beginMove, which sets lastThrow to 0.
      pawn = chooseBotPawn(board, d.movable, lastThrow);
      ++botCounter;  // the pause before a chosen move
    }
    beginMove(pawn);
    if (completeMove().finishedNow) recordFinish(bot);
    // Returns before beginTurn can reset sixesInARow, so sixes keep counting across the throws of
    // one turn.
    if (phase == TurnPhase::Throw) return true;
  }
  endTurn();
  beginTurn();
  return false;
}

std::optional<Refusal> check(const MatchState& s, const TurnCommand& command, int sender) {
  // Comes first because the visitors index by player; once e.player equals the sender, it is in
  // range too.
  if (!s.inRange(sender)) return Refusal::UnknownSender;
  struct {
    const MatchState& s;
    int sender;
    std::optional<Refusal> operator()(const DiceRoll& e) const {
      if (e.player != sender) return Refusal::NotTheSender;
      if (e.value < 1 || e.value > 6) return Refusal::NoDieValue;
      if (sender != s.currentPlayer || !s.active[sender]) return Refusal::NotYourTurn;
      if (s.phase != TurnPhase::Throw) return Refusal::NoThrowDue;
      return std::nullopt;
    }
    std::optional<Refusal> operator()(const PawnMove& e) const {
      if (e.player != sender) return Refusal::NotTheSender;
      if (sender != s.currentPlayer) return Refusal::NotYourTurn;
      if (s.phase != TurnPhase::Move || e.steps != s.lastThrow) return Refusal::NoThrowToMove;
      // The range test has to precede canMove, which is asked about a pawn code built from this
      // index.
      if (e.pawn < 0 || e.pawn >= kPawnsPerSeat ||
          !s.board.canMove(s.pawnOf(e.player, e.pawn), e.steps))
        return Refusal::BoardRefusesMove;
      return std::nullopt;
    }
    std::optional<Refusal> operator()(const PawnRemove& e) const {
      if (e.player != sender) return Refusal::NotTheSender;
      if (e.pawn < 0 || e.pawn >= kPawnsPerSeat) return Refusal::NoSuchPawn;
      return std::nullopt;
    }
    std::optional<Refusal> operator()(const NextPlayerTurn& e) const {
      if (e.player != sender) return Refusal::NotTheSender;
      if (e.player != s.currentPlayer) return Refusal::NotYourTurn;
      // recordFinish clears `active` as well, so `finished` tells a player who may still end their
      // last turn from one who left.
      if (!s.active[e.player] && !s.finished[e.player]) return Refusal::SenderHasLeft;
      if (s.phase == TurnPhase::Moving) return Refusal::MoveUnderWay;
      return std::nullopt;
    }
    std::optional<Refusal> operator()(const FinishedGame& e) const {
      if (e.player != sender) return Refusal::NotTheSender;
      return std::nullopt;
    }
  } visitor{s, sender};
  return std::visit(visitor, command);
}

}  // namespace zx::rules
