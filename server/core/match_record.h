#pragma once
// The record of one refereed match, kept by the server (AccountStore::putMatch) and fetched by
// its players: the table, the players, the seed's hash and (once revealed) the seed, every
// event the referee accepted with its time, the board hash at every turn start and the places.
// replayRecord() plays a record through the rules again and says where the two disagree; the
// command-line tool zandorix-replay prints what it finds.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "rules/match_commands.h"

namespace zx::server {

struct RecordedEvent {
  std::int64_t at = 0;  // Unix seconds, the server's clock
  std::string from;     // the sender's player id
  std::uint8_t code = 0;
  rules::Content content;
  bool dealt = false;  // a throw the server dealt (content: "value;player")
  bool left = false;   // not an event: the sender left the room
};

struct MatchRecord {
  std::string matchId;
  std::int64_t startedAt = 0;
  // The room as the match started: its table ("m" or "pc"), first seat, bot script, seed hash.
  std::map<std::string, std::string> properties;
  std::vector<std::string> members;  // the humans, in actor order
  int seats = 0;
  std::vector<std::string> players;  // by player index, bots included
  std::string seedHash, seed;        // the seed is empty until revealed
  std::vector<RecordedEvent> events;
  std::vector<std::uint64_t> turnHashes;  // at every turn start, the first included
  std::vector<std::string> places;        // first place first; "" while unfinished
  bool over = false;
  // The record stopped at its bound: the events and turn hashes it holds are the match's first
  // ones, and the places are still the match's own.
  bool cut = false;
  std::size_t turnsAtCut = 0;  // the turn hashes kept in the stored record once cut
};

std::string toJsonText(const MatchRecord& record);
// Nullopt, with the reason in `why`, for text that is no record.
std::optional<MatchRecord> parseMatchRecord(const std::string& text, std::string& why);

struct ReplayReport {
  std::vector<std::uint64_t> turnHashes;  // as the rules give them
  std::vector<std::string> places;
  std::vector<std::string> disagreements;  // empty: the record and the rules agree
  bool seedChecked = false;                // a revealed seed matched its hash and every throw
};
ReplayReport replayRecord(const MatchRecord& record);

}  // namespace zx::server
