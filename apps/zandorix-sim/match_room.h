#pragma once
// One room of the online match: N phones log in, meet in a room (bots in the empty seats),
// load the match screen and play it through to the results. The phones talk over the
// in-memory network on virtual time, or through the WebSocket and HTTP clients to a running
// zandorix-server (serverUrl); then the devices' clock runs `timeScale` times faster than
// real time during the match (set-up runs in real time).
// Humans are seeded automated players: they throw and tap a highlighted pawn after a think
// time, sometimes let the turn timer run out, and some leave the match. Every device's board
// hash after every turn is compared.
//
// Used by zandorix-sim and by the multi-device tests.

#include <cstdint>
#include <string>
#include <vector>

#include "game/config/enums.h"

namespace zx::sim {

struct MatchRoomConfig {
  int players = 4;  // seats: 2 to 4 (3: a private room)
  int humans = 2;   // phones; the other seats are bots
  MyGameMode mode = MyGameMode::Classic;
  double minLatencyMs = 20, maxLatencyMs = 150;
  double leaveRate = 0;  // chance that a human leaves during the match
  double dropRate = 0;  // chance that a human's connection drops once during the match (it rejoins)
  double timeoutRate = 0.03;            // chance that a human lets a turn's timer run out
  double minThink = 0.3, maxThink = 3;  // seconds before a human acts
  uint64_t seed = 1;
  int stake = 500;
  double maxSeconds = 4 * 3600;  // virtual time allowed for one match
  // For the start: this phone (by index) stops while loading the match, so its ReadyToPlay
  // never goes out, and leaves the room a second later.
  int lostWhileLoading = -1;
  // For the start: the second phone leaves this many seconds after the screens loaded, while
  // its ReadyToPlay is still reaching the others.
  double secondLeavesAfter = -1;
  // For checking the checker: at this turn the second phone's board is tampered with.
  int tamperAtTurn = -1;
  // "ws://HOST:PORT" of a zandorix-server; empty for the in-memory network. The server must
  // not rate-limit the phones: every phone of every room shares the loopback address.
  std::string serverUrl;
  // Over a server: virtual seconds per real second while the match runs. At 100 a 20 s turn
  // timer lasts 0.2 s and the shortest think time 3 ms, both far longer than a loopback trip.
  double timeScale = 100;
};

struct MatchRoomResult {
  bool started = false;   // every phone reached the match screen
  bool finished = false;  // every phone still present reached its results window
  int desyncs = 0;        // turns at which two phones' boards differed
  int turns = 0;          // turns played (longest phone)
  int events = 0;         // room events received by all phones
  int leavers = 0;
  int drops = 0;           // connections dropped during the match
  int rejoins = 0;         // phones whose match screen was rebuilt from the server's account
  int toldMatchLost = 0;   // phones told that their match ended with the connection
  int placesDisagree = 0;  // phones still in whose final places differ from the first one's
  double virtualSeconds = 0;
  double wallSeconds = 0;
  std::vector<uint64_t> turnHashes;  // the board hash after every turn, of the longest phone
  std::string failure;               // why it did not start or finish, and whose coins went wrong
  std::string firstDesync;  // the first turn at which boards differed, with every phone's hash
  // The server's referee, from the record of the match it kept (over a server, as the first
  // phone reads it from the backend once the match is settled).
  bool refereed = false;
  int seedsVerified = 0;   // phones that checked the revealed seed against every throw they saw
  int seedsRefuted = 0;    // phones whose check failed
  int refereeTurns = 0;    // turns in the referee's record of the match
  int refereeDesyncs = 0;  // phones whose board differed from the referee's at some turn
  // Phones whose coins for the match differ from what the referee's places pay (the stake,
  // and the prize of the place): in memory the ledger's rows of the match, over a server the
  // change of the balance from before the match to after it.
  int ledgerMismatches = 0;
  long refusedMoves = 0;      // in-memory network only
  double refereeSeconds = 0;  // time the referee took (in-memory network only)
};

MatchRoomResult playMatchRoom(const MatchRoomConfig& config);

// Plays every config, up to `concurrently` rooms at a time (each on its own thread); results
// in the order of `configs`.
std::vector<MatchRoomResult> playMatchRooms(const std::vector<MatchRoomConfig>& configs,
                                            int concurrently);

}  // namespace zx::sim
