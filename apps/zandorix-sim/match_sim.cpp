// zandorix-sim for online matches: rooms of phones and bots, one JSON line of results.
#include <spdlog/spdlog.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "match_batch.h"
#include "services/url.h"

namespace {

constexpr int kServerRooms = 16;  // rooms played at once over a server unless --rooms says

// The match is on the whole word with its case, so "classic" is refused. On false `mode` keeps its
// old value.
bool parseMode(const char* text, zx::MyGameMode& mode) {
  if (!std::strcmp(text, "Classic"))
    mode = zx::MyGameMode::Classic;
  else if (!std::strcmp(text, "Master"))
    mode = zx::MyGameMode::Master;
  else if (!std::strcmp(text, "Quick"))
    mode = zx::MyGameMode::Quick;
  else
    return false;
  return true;
}

// Serves both --help, on standard output, and the usage() errors, on standard error. It also
// documents the JSON keys and the exit status, so a change to the final printf or return of
// runMatchSim has to be repeated here.
constexpr const char* kUsage =
    "usage: zandorix-sim [--matches N] [--players 2|3|4] [--humans H] [--mode "
    "Classic|Master|Quick]\n"
    "                    [--latency MIN-MAX] [--leave-rate R] [--drop-rate R] [--timeout-rate R]\n"
    "                    [--seed S] [--verbose]\n"
    "                    [--server ws://HOST:PORT [--time-scale X] [--rooms N]]\n"
    "  Plays N online matches (match m seeded with S * 1000003 + m) and prints one JSON line:\n"
    "  matches, finished, desyncs, turns, events, virtual_s, wall_s (real time), matches_per_s,\n"
    "  refereed (matches the server's referee followed), refused_moves, referee_s and\n"
    "  referee_us_per_event (its work, on the in-memory network only; events are those the\n"
    "  phones received), seeds_verified and seeds_refuted (phones that checked the revealed\n"
    "  dice seed against every throw), referee_turns and referee_desyncs (phones whose board\n"
    "  differed from the referee's), drops and rejoins (phones whose connection dropped, and\n"
    "  match screens rebuilt from the server's account of the match), match_lost_notices (phones\n"
    "  told that their match ended with the connection), ledger_mismatches\n"
    "  (phones whose coins for the match differ from the stake and prize that the referee's\n"
    "  places pay: the ledger's rows of the match in memory; over a server the balance before\n"
    "  and after it, with the referee's figures from the record the server hands the first\n"
    "  phone) and signature: FNV-1a 64 over each match in order, its turn count then the board\n"
    "  hash after every turn (8 bytes each, least significant first) of the phone that saw the\n"
    "  most turns. On the in-memory network a seed and configuration always give the same\n"
    "  signature, so a change of play shows. Phones find their table through the game's\n"
    "  matchmaking: bots take the empty seats after its waits, three players meet in a\n"
    "  private room. Exit status 1 when a match did not finish, a board or ledger disagreed,\n"
    "  a move was refused, a seed refuted or a phone that came back told its match was lost.\n"
    "  --latency      in-memory network delay per message, ms (default 20-150)\n"
    "  --drop-rate    chance that a phone's connection drops once mid-match; it comes back\n"
    "                 within the server's grace period and plays on (default 0)\n"
    "  --server       phones use the WebSocket and HTTP clients against that zandorix-server\n"
    "                 (start it with --max-http-per-s-per-ip 0 --max-events-per-s 0: all\n"
    "                 phones share one address and the devices' clock runs fast); log-in and\n"
    "                 meeting run in real time, matches at --time-scale virtual seconds per\n"
    "                 real second (default 100). Seating follows the server's player ids, so\n"
    "                 the signature is not repeatable there.\n"
    "  --rooms        rooms played at once (default 1; 16 with --server)\n";

// Hands back 2 so that a bad command line can be left with `return usage(...)` and told apart from
// 1, which means the matches ran but something in them went wrong.
int usage(const char* why) {
  std::fprintf(stderr, "zandorix-sim: %s\n%s", why, kUsage);
  return 2;
}

}  // namespace

// Reads the flags into one `base` configuration for the whole batch, checks it, has runMatchBatch
// play it, then reports twice: troubled matches on standard error, totals on standard output. No
// match starts before every check has passed.
int runMatchSim(int argc, char** argv) {
  zx::sim::MatchRoomConfig base;
  int matches = 10;
  // 0 stands for no --rooms flag; the number is settled after the loop, since it depends on
  // --server, which may come later on the command line.
  int rooms = 0;
  uint64_t seed = 1;
  bool verbose = false;
  for (int i = 1; i < argc; ++i) {
    const char* flag = argv[i];
    // Steps `i` onto the value, so the loop's own ++i moves on to the next flag. At the last
    // argument it returns null and leaves `i` alone.
    auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    const char* v = nullptr;
    if (!std::strcmp(flag, "--help") || !std::strcmp(flag, "-h")) {
      std::fputs(kUsage, stdout);
      return 0;
    }
    // Has to come before value() is called, or --verbose would swallow the argument behind it.
    if (!std::strcmp(flag, "--verbose")) {
      verbose = true;
      continue;
    }
    // The value is taken before the flag's name is looked up, so an unknown flag at the very end
    // is reported as lacking its value.
    if (!(v = value())) return usage("a flag lacks its value");
    if (!std::strcmp(flag, "--matches"))
      matches = std::atoi(v);
    else if (!std::strcmp(flag, "--players"))
      base.players = std::atoi(v);
    else if (!std::strcmp(flag, "--humans"))
      base.humans = std::atoi(v);
    else if (!std::strcmp(flag, "--mode")) {
      if (!parseMode(v, base.mode)) return usage("unknown mode");
    } else if (!std::strcmp(flag, "--latency")) {
      // For "20-150" the first %lf stops at the dash, the dash is matched literally and the second
      // reads 150. A lone "20" fills one field, so the count is 1 and it is refused.
      if (std::sscanf(v, "%lf-%lf", &base.minLatencyMs, &base.maxLatencyMs) != 2)
        return usage("latency is MIN-MAX");
    } else if (!std::strcmp(flag, "--leave-rate"))
      base.leaveRate = std::atof(v);
    else if (!std::strcmp(flag, "--drop-rate"))
      base.dropRate = std::atof(v);
    else if (!std::strcmp(flag, "--timeout-rate"))
      base.timeoutRate = std::atof(v);
    else if (!std::strcmp(flag, "--seed"))
      seed = std::strtoull(v, nullptr, 10);
    else if (!std::strcmp(flag, "--server"))
      base.serverUrl = v;
    else if (!std::strcmp(flag, "--time-scale"))
      base.timeScale = std::atof(v);
    else if (!std::strcmp(flag, "--rooms"))
      rooms = std::atoi(v);
    else
      return usage("unknown flag");
  }
  if (base.players < 2 || base.players > 4) return usage("--players is 2, 3 or 4");
  // Checked after the loop because the upper bound is itself a flag: --humans 3 --players 2 is
  // refused in either order.
  if (base.humans < 1 || base.humans > base.players) return usage("--humans is 1 .. players");
  if (matches < 0 || base.minLatencyMs < 0 || base.maxLatencyMs < base.minLatencyMs)
    return usage("bad value");
  // Written as !(x > 0) so that NaN, for which every comparison is false, is refused along with
  // zero and negatives. A `rooms` of 0 passes, as it asks for the default.
  if (!(base.timeScale > 0) || rooms < 0) return usage("--time-scale and --rooms are positive");
  if (!base.serverUrl.empty() && !zx::services::parseServerUrl(base.serverUrl))
    return usage("--server is ws://HOST:PORT");
  if (rooms == 0) rooms = base.serverUrl.empty() ? 1 : kServerRooms;
  // spdlog's default logger writes to standard output, where the JSON line goes too, so without
  // --verbose only errors and worse get through.
  spdlog::set_level(verbose ? spdlog::level::info : spdlog::level::err);

  const zx::sim::MatchBatch batch = zx::sim::runMatchBatch(base, seed, matches, rooms);
  for (size_t m = 0; m < batch.results.size(); ++m) {
    const zx::sim::MatchRoomResult& r = batch.results[m];
    // Without --verbose only a match with one of these troubles gets a line. The joined failure
    // and firstDesync text is a temporary that lives until fprintf returns, so its c_str() holds
    // for the call.
    if (verbose || !r.finished || r.desyncs || r.ledgerMismatches || r.refereeDesyncs ||
        r.toldMatchLost)
      std::fprintf(
          stderr,
          "match %zu: %s desyncs=%d turns=%d events=%d leavers=%d drops=%d rejoins=%d lost=%d "
          "virtual=%.0fs wall=%.2fs %s\n",
          m, r.finished ? "finished" : "UNFINISHED", r.desyncs, r.turns, r.events, r.leavers,
          r.drops, r.rejoins, r.toldMatchLost, r.virtualSeconds, r.wallSeconds,
          (r.failure + r.firstDesync).c_str());
  }
  const double wall = batch.wallSeconds;
  // Specifiers and arguments pair up by position alone, so a new key needs both at the same place.
  // The two ratios fall back to 0 when their divisor is 0, as inf or nan would not be valid JSON.
  // Referee work of 0.5 s over 100000 events prints as 5.000.
  std::printf(
      "{\"matches\":%d,\"finished\":%d,\"desyncs\":%d,\"turns\":%ld,\"events\":%ld,\"virtual_s\":%."
      "1f,"
      "\"wall_s\":%.3f,\"matches_per_s\":%.2f,\"signature\":\"%s\",\"refereed\":%d,"
      "\"refused_moves\":%ld,\"referee_s\":%.6f,\"referee_us_per_event\":%.3f,"
      "\"seeds_verified\":%d,\"seeds_refuted\":%d,\"referee_turns\":%ld,"
      "\"referee_desyncs\":%d,\"drops\":%d,\"rejoins\":%d,\"match_lost_notices\":%d,"
      "\"ledger_mismatches\":%d}\n",
      matches, batch.finished, batch.desyncs, batch.turns, batch.events, batch.virtualSeconds, wall,
      wall > 0 ? matches / wall : 0.0, batch.signature.c_str(), batch.refereed, batch.refusedMoves,
      batch.refereeSeconds,
      batch.events > 0 ? batch.refereeSeconds * 1e6 / static_cast<double>(batch.events) : 0.0,
      batch.seedsVerified, batch.seedsRefuted, batch.refereeTurns, batch.refereeDesyncs,
      batch.drops, batch.rejoins, batch.toldMatchLost, batch.ledgerMismatches);
  // Finished matches are held against the number asked for. Drops and rejoins do not count against
  // the run, since a phone that comes back and plays on is an expected outcome.
  return batch.finished == matches && batch.desyncs == 0 && batch.refusedMoves == 0 &&
                 batch.seedsRefuted == 0 && batch.refereeDesyncs == 0 &&
                 batch.ledgerMismatches == 0 && batch.toldMatchLost == 0
             ? 0
             : 1;
}
