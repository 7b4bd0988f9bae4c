/*
 * Carries a whole match as one text of key=value fields, so a device can take it over.
 * captureRestore copies a MatchState into a MatchRestore, encode writes it out, parseMatchRestore
 * reads and checks it, and restoreInto puts it into a state with the same number of players. Pawns
 * are numbered within their player, and seatOf and pawnOf translate to and from board seats at
 * both ends. captureRestore does not fill the player ids, turn hashes or throws, and restoreInto
 * does not apply them or the away flags.
 */
#include "rules/match_restore.h"

#include <charconv>
#include <map>

namespace zx::rules {

namespace {

// The parser accepts exactly this value, so a change to the fields or their meaning needs a new
// number to keep old and new texts apart.
constexpr int kVersion = 1;
constexpr size_t kMaxTurns = 100000;  // far beyond any match; bounds what a text can make us hold

std::string joinInts(const std::vector<int>& values) {
  std::string out;
  for (size_t i = 0; i < values.size(); ++i) out += (i ? "," : "") + std::to_string(values[i]);
  return out;
}

std::string joinFlags(const std::vector<bool>& flags) {
  std::string out;
  for (size_t i = 0; i < flags.size(); ++i)
    out += (i ? "," : "") + std::string(flags[i] ? "1" : "0");
  return out;
}

std::string hex16(std::uint64_t v) {
  static const char* kHex = "0123456789abcdef";
  std::string out(16, '0');
  // Fills from the last digit backwards and keeps leading zeros, so 0x2f becomes fourteen zeros
  // and "2f"; hashes() refuses anything but 16 digits.
  for (int i = 15; i >= 0; --i, v >>= 4) out[i] = kHex[v & 0xf];
  return out;
}

// Splits on `sep`, keeping empty fields; an empty text is an empty list.
std::vector<std::string_view> split(std::string_view text, char sep) {
  std::vector<std::string_view> out;
  // Unlike splitFields, which gives one empty field here. Lists such as order, movable and hashes
  // may be empty, and an empty part would be refused as a bad number.
  if (text.empty()) return out;
  size_t start = 0;
  for (;;) {
    const size_t at = text.find(sep, start);
    out.push_back(text.substr(start, at == std::string_view::npos ? at : at - start));
    if (at == std::string_view::npos) return out;
    start = at + 1;
  }
}

// The fields by key, and the first reason for a refusal. Keys and values are views into the text
// being parsed, so that text must outlive the reader.
struct Reader {
  std::map<std::string_view, std::string_view> fields;
  std::string why;

  bool fail(std::string reason) {
    if (why.empty()) why = std::move(reason);
    return false;
  }
  std::optional<std::string_view> field(const char* key) {
    auto it = fields.find(key);
    if (it == fields.end()) return fail(std::string("no field ") + key), std::nullopt;
    return it->second;
  }
  bool number(const char* key, int& out, int lo, int hi) {
    auto f = field(key);
    if (!f) return false;
    // Written before the check, so on failure out may hold -1 or a value out of range and must not
    // be used. The lower bounds in use are 0 or more, which makes the range test catch malformed
    // numbers as well.
    out = parseDecimal(*f);
    if (out < lo || out > hi) return fail(std::string("field ") + key + " out of range");
    return true;
  }
  bool numbers(const char* key, std::vector<int>& out, int lo, int hi, size_t maxCount) {
    auto f = field(key);
    if (!f) return false;
    for (auto part : split(*f, ',')) {
      const int v = parseDecimal(part);
      if (v < lo || v > hi) return fail(std::string("a value of ") + key + " out of range");
      if (out.size() >= maxCount) return fail(std::string("too many values in ") + key);
      out.push_back(v);
    }
    return true;
  }
  bool flags(const char* key, std::vector<bool>& out, size_t count) {
    std::vector<int> values;
    if (!numbers(key, values, 0, 1, count)) return false;
    // numbers() has already stopped a list that is too long; this catches one that is too short.
    // For a count of 2, "1,0,1" fails there and "1" fails here.
    if (values.size() != count) return fail(std::string("field ") + key + " has the wrong length");
    out.assign(values.begin(), values.end());
    return true;
  }
  bool hashes(const char* key, std::vector<std::uint64_t>& out) {
    auto f = field(key);
    if (!f) return false;
    for (auto part : split(*f, ',')) {
      std::uint64_t v = 0;
      auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), v, 16);
      // from_chars stops quietly at the first character that is no hex digit, so the end must be
      // checked as well as the error. Sixteen digits fill 64 bits exactly and can't overflow.
      if (part.size() != 16 || ec != std::errc() || end != part.data() + part.size())
        return fail("a turn hash is not 16 hex digits");
      if (out.size() >= kMaxTurns) return fail("too many turn hashes");
      out.push_back(v);
    }
    return true;
  }
};

// Player ids and bot names: printable ASCII, at most 64 bytes, none of the separators.
bool readIds(Reader& r, MatchRestore& m) {
  auto f = r.field("ids");
  if (!f) return false;
  for (auto id : split(*f, ',')) {
    if (id.empty() || id.size() > 64) return r.fail("a player id is empty or too long");
    // Bytes above 127 are refused whether char is signed (negative, so below ' ') or unsigned
    // (above '~'). A comma needs no test, as split has already cut there.
    for (char c : id)
      if (c <= ' ' || c > '~' || c == ';' || c == '=' || c == ':')
        return r.fail("a player id holds a character it may not");
    m.playerIds.emplace_back(id);
  }
  if (m.playerIds.size() != static_cast<size_t>(m.players))
    return r.fail("field ids has the wrong length");
  return true;
}

bool readPawns(Reader& r, MatchRestore& m) {
  auto f = r.field("pawns");
  if (!f) return false;
  const auto parts = split(*f, ',');
  if (parts.size() != static_cast<size_t>(m.players) * kPawnsPerSeat)
    return r.fail("field pawns has the wrong length");
  m.pawns.assign(m.players, {});
  for (size_t i = 0; i < parts.size(); ++i) {
    const auto values = split(parts[i], ':');
    if (values.size() != 4) return r.fail("a pawn is not route:partner:main:rank");
    // Route and partner travel one higher than they are kept, because parseDecimal takes no sign:
    // 0 means the yard or no partner. "6:3:1:0" is route index 5, partner pawn 2, main of its
    // joint, first on its square.
    const int route = parseDecimal(values[0]), partner = parseDecimal(values[1]),
              main = parseDecimal(values[2]), rank = parseDecimal(values[3]);
    if (route < 0 || route > kRouteLength || partner < 0 || partner > kPawnsPerSeat || main < 0 ||
        main > 1 || rank < 0 || rank >= kPawns)
      return r.fail("a pawn's values are out of range");
    // Pawns come player by player, so with four each part 6 is pawn 2 of player 1.
    m.pawns[i / kPawnsPerSeat][i % kPawnsPerSeat] = {route - 1, partner - 1, main == 1, rank};
  }
  return true;
}

}  // namespace

MatchRestore captureRestore(const MatchState& s) {
  MatchRestore m;
  m.players = s.players;
  m.currentPlayer = s.currentPlayer;
  m.phase = s.phase;
  m.lastThrow = s.lastThrow;
  m.sixesInARow = s.sixesInARow;
  m.extraThrow = s.extraThrow;
  m.botCounter = s.botCounter;
  m.active = s.active;
  m.finished = s.finished;
  m.departing = s.departing;
  // The match state is not asked who is away; everyone starts as present.
  m.away.assign(s.players, false);
  m.finishingOrder = s.finishingOrder;
  m.pawns.assign(s.players, {});
  for (int p = 0; p < s.players; ++p) {
    m.canEnterHome.push_back(s.board.canEnterHome(s.seatOf(p)));
    for (int k = 0; k < kPawnsPerSeat; ++k) {
      const PawnCode code = s.pawnOf(p, k);
      const PawnState& st = s.board.pawn(code);
      // The partner is stored without its seat, as restoreInto looks for it among the same
      // player's pawns.
      m.pawns[p][k] = {st.currentPosition, st.pawnInJoint == kNoPawn ? -1 : indexOf(st.pawnInJoint),
                       st.mainInJoint, s.board.rankOnSquare(code)};
    }
  }
  m.decisionKind = s.decision.kind;
  m.thirdSix = s.decision.thirdSix;
  m.nextShotPossible = s.decision.nextShotPossible;
  m.decisionSixes = s.decision.sixStepsCount;
  for (PawnCode p : s.decision.movable) m.movable.push_back(indexOf(p));
  m.autoPawn = s.decision.autoPawn == kNoPawn ? -1 : indexOf(s.decision.autoPawn);
  return m;
}

// Returns a reason on refusal, nothing on success. Whatever can be refused is tested before the
// first write to s, so a refusal leaves the state as it was. The lists in m must hold an entry per
// player, as parseMatchRestore ensures.
std::optional<std::string> restoreInto(const MatchRestore& m, MatchState& s) {
  if (m.players != s.players) return "the match has another number of players";
  if (s.moving != kNoPawn) return "a move is under way";
  // Seats without a player keep these defaults, which leave their pawns in the yard.
  std::array<PawnState, kPawns> pawns{};
  std::array<int, kPawns> rank{};
  std::array<bool, kSeats> open{};
  for (int p = 0; p < m.players; ++p) {
    open[s.seatOf(p)] = m.canEnterHome[p];
    for (int k = 0; k < kPawnsPerSeat; ++k) {
      const auto& in = m.pawns[p][k];
      PawnState& st = pawns[s.pawnOf(p, k)];
      st.currentPosition = in.route;
      st.isOnBoard = in.route >= 0;
      st.pawnInJoint = in.partner < 0 ? kNoPawn : s.pawnOf(p, in.partner);
      st.mainInJoint = in.main;
      rank[s.pawnOf(p, k)] = in.rank;
    }
  }
  if (!s.board.restore(pawns, rank, open)) return "the pawns make no board";
  s.currentPlayer = m.currentPlayer;
  s.phase = m.phase;
  s.lastThrow = m.lastThrow;
  s.sixesInARow = m.sixesInARow;
  s.extraThrow = m.extraThrow;
  s.botCounter = m.botCounter;
  s.active = m.active;
  s.finished = m.finished;
  s.departing = m.departing;
  s.finishingOrder = m.finishingOrder;
  // Starts from an empty decision, since the movable pawns are appended below and would otherwise
  // join those of the old one.
  s.decision = MoveDecision{};
  s.decision.kind = m.decisionKind;
  s.decision.thirdSix = m.thirdSix;
  s.decision.nextShotPossible = m.nextShotPossible;
  s.decision.sixStepsCount = m.decisionSixes;
  // The decision's pawns carry no player on the wire; they belong to the current player.
  for (int k : m.movable) s.decision.movable.push_back(s.pawnOf(m.currentPlayer, k));
  s.decision.autoPawn = m.autoPawn < 0 ? kNoPawn : s.pawnOf(m.currentPlayer, m.autoPawn);
  s.moving = kNoPawn;
  return std::nullopt;
}

std::string encode(const MatchRestore& m) {
  std::string pawns;
  for (const auto& seat : m.pawns)
    for (const auto& p : seat)
      pawns += (pawns.empty() ? "" : ",") + std::to_string(p.route + 1) + ":" +
               std::to_string(p.partner + 1) + ":" + (p.main ? "1" : "0") + ":" +
               std::to_string(p.rank);
  std::string hashes;
  for (auto h : m.turnHashes) hashes += (hashes.empty() ? "" : ",") + hex16(h);
  std::string ids;
  for (const auto& id : m.playerIds) ids += (ids.empty() ? "" : ",") + id;
  return "v=" + std::to_string(kVersion) + ";players=" + std::to_string(m.players) + ";ids=" + ids +
         ";current=" + std::to_string(m.currentPlayer) +
         ";phase=" + std::to_string(static_cast<int>(m.phase)) +
         ";throw=" + std::to_string(m.lastThrow) + ";sixes=" + std::to_string(m.sixesInARow) +
         ";extra=" + (m.extraThrow ? "1" : "0") + ";bots=" + std::to_string(m.botCounter) +
         ";active=" + joinFlags(m.active) + ";finished=" + joinFlags(m.finished) +
         ";departing=" + joinFlags(m.departing) + ";away=" + joinFlags(m.away) +
         ";order=" + joinInts(m.finishingOrder) + ";open=" + joinFlags(m.canEnterHome) +
         ";pawns=" + pawns + ";decision=" + std::to_string(static_cast<int>(m.decisionKind)) +
         ";third=" + (m.thirdSix ? "1" : "0") + ";again=" + (m.nextShotPossible ? "1" : "0") +
         ";dsixes=" + std::to_string(m.decisionSixes) + ";movable=" + joinInts(m.movable) +
         ";auto=" + std::to_string(m.autoPawn + 1) + ";hashes=" + hashes +
         ";throws=" + joinInts(m.throws);
}

Parsed<MatchRestore> parseMatchRestore(const std::string& text) {
  Reader r;
  for (auto part : split(text, ';')) {
    const size_t eq = part.find('=');
    if (eq == std::string_view::npos) return std::string("a field without '='");
    // emplace does not replace an existing key, so a repeated one is reported instead of silently
    // ignored. Unknown keys are stored but not read.
    if (!r.fields.emplace(part.substr(0, eq), part.substr(eq + 1)).second)
      return std::string("a field twice");
  }
  MatchRestore m;
  int version = 0, phase = 0, extra = 0, kind = 0, third = 0, again = 0, autoPawn = 0;
  // Checked first, so a text of another version is refused for that and not for some field it
  // lacks.
  if (!r.number("v", version, kVersion, kVersion)) return r.why;
  if (!r.number("players", m.players, 2, kSeats)) return r.why;
  const size_t n = static_cast<size_t>(m.players);
  // Stops at the first failure, whose reason is in r.why. The player count had to be read before
  // this, because it sets the length of the lists and the highest player index.
  const bool ok =
      readIds(r, m) && r.number("current", m.currentPlayer, 0, m.players - 1) &&
      r.number("phase", phase, 0, 3) && r.number("throw", m.lastThrow, 0, 6) &&
      r.number("sixes", m.sixesInARow, 0, 3) && r.number("extra", extra, 0, 1) &&
      r.number("bots", m.botCounter, 0, 999999999) && r.flags("active", m.active, n) &&
      r.flags("finished", m.finished, n) && r.flags("departing", m.departing, n) &&
      r.flags("away", m.away, n) && r.numbers("order", m.finishingOrder, 0, m.players - 1, n) &&
      r.flags("open", m.canEnterHome, n) && readPawns(r, m) && r.number("decision", kind, 0, 2) &&
      r.number("third", third, 0, 1) && r.number("again", again, 0, 1) &&
      r.number("dsixes", m.decisionSixes, 0, 3) &&
      r.numbers("movable", m.movable, 0, kPawnsPerSeat - 1, kPawnsPerSeat) &&
      r.number("auto", autoPawn, 0, kPawnsPerSeat) && r.hashes("hashes", m.turnHashes) &&
      r.numbers("throws", m.throws, 1, 6, kMaxTurns * 4);
  if (!ok) return r.why;
  // The range check to 0..3 above comes before this cast.
  m.phase = static_cast<TurnPhase>(phase);
  // The text has no field for the pawn in motion, so a match captured in this phase could not
  // finish its move after a restore.
  if (m.phase == TurnPhase::Moving) return std::string("a move is under way");
  m.extraThrow = extra == 1;
  m.decisionKind = static_cast<MoveDecision::Kind>(kind);
  m.thirdSix = third == 1;
  m.nextShotPossible = again == 1;
  m.autoPawn = autoPawn - 1;
  return m;
}

}  // namespace zx::rules
