#pragma once
// Command line of zandorix-load. Bounded on purpose: loopback servers only, at most 100,000
// clients, 1,000 events per second each and ten minutes.

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace zx::load {

struct LoadOptions {
  std::string host = "127.0.0.1";
  std::uint16_t port = 7350;
  std::uint32_t clients = 100;
  std::uint32_t roomSize = 4;
  double rate = 1;            // events per second per client
  double duration = 10;       // seconds of events
  std::uint32_t threads = 0;  // 0: up to 8, by the machine
  std::string idPrefix = "load";
  std::string appId = "zandorix";
  // Poll instead of sleeping in epoll: on loopback a sleeping receiver makes every server
  // write pay for waking it, which a real network does not charge to the server.
  bool busyPoll = false;
  // Each thread wakes this often (microseconds), sends what fell due and reads what arrived:
  // a send waits up to this long, an arrival is read up to this late, and a thread costs one
  // wake-up per interval instead of one per message. 0: it sleeps until the next send and is
  // woken by every arrival.
  std::uint32_t pollUs = 500;
  // Matchmaking instead of rooms by name: every client joins a random room of its table's key
  // (creating one when none has a free seat); client i looks for a table of tables[i % n] seats.
  bool randomJoin = false;
  std::vector<std::uint32_t> tables{2, 4};
  // Burst: a room's members send at the same instant. Spread: evenly over the period, as
  // players do.
  enum class Timing { Burst, Spread } timing = Timing::Spread;
  // Stepping: starts with `stepStart` of the clients sending and raises them by `stepFactor`
  // each window until delivered/s stops rising, then on to twice the peak's offered load.
  bool step = false;
  std::uint32_t stepStart = 0;  // 0: an eighth of the clients
  double stepFactor = 1.25;
  // With a bound: a window whose p99 latency is above it is past the peak (gathering writes
  // under overload buys throughput with latency, so an unbounded peak keeps rising).
  double stepP99Ms = 0;  // 0: no bound
  // The server's process, for its CPU time from /proc (else from its /health).
  int serverPid = 0;
};

// The room property "m" of a table of `seats` seats, in the game's form.
std::string tableKey(std::uint32_t seats);

std::variant<LoadOptions, std::string> parseLoadOptions(const std::vector<std::string>& args);
// True for 127.0.0.0/8 and ::1 (literal addresses; "localhost" is read as 127.0.0.1).
bool isLoopback(const std::string& host);
std::string loadUsage();

}  // namespace zx::load
