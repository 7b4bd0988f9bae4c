#pragma once
// The referee of one room's match. It runs the same rules as the devices (rules::MatchState)
// on the events the room relays, bots included, so it knows every board, refuses a turn
// command the rules refuse (the room relays nothing of it, everyone else plays on) and sees the
// final places, from which the stake and the prizes are settled. With a seed it deals every
// throw, the bots' too: a bot's throw once its turn has come and every device is ready, so that
// nobody knows it before.
//
// One per room, owned by the room and called synchronously on whichever thread runs that room:
// it holds no lock and shares nothing with other rooms. Rooms that name no table (no "m" or
// "pc" property, see room_table.h) are not refereed.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "rules/dice_seed.h"
#include "rules/match_commands.h"
#include "rules/match_restore.h"
#include "rules/match_state.h"
#include "rules/refusal.h"
#include "server/core/coin_service.h"
#include "server/core/match_record.h"

namespace zx::server {

// What the referee reads of its room when the match starts.
struct RefereeRoom {
  std::string name;
  std::vector<std::string> members;  // player ids of the members, in actor order
  const std::map<std::string, std::string>& properties;
  int maxMembers = 0;
  // Past this many events the record stops growing (RealtimeSettings::mostRecordedEvents).
  std::size_t mostRecordedEvents = 6000;
};

class MatchReferee {
 public:
  // DiceRoll, PawnMove, PawnRemove, NextPlayerTurn and FinishedGame: what the referee judges.
  static bool isTurnCommand(std::uint8_t code);
  // Whether the room's properties name an offered table, so that a match there is refereed.
  static bool namesTable(const std::map<std::string, std::string>& properties, int maxMembers);
  // The match of `room` as its devices start it now; null when the room names no table. With
  // a seed the referee deals the human players' throws (dealThrow) and refuses their own.
  static std::unique_ptr<MatchReferee> start(const RefereeRoom& room, std::string matchId,
                                             std::optional<rules::DiceSeed> seed = {},
                                             std::function<std::int64_t()> now = {});

  // The current player's throw, dealt from the seed; or why `sender` may not throw now. Once
  // the match is over every asker gets the next throw unjudged.
  std::variant<rules::DiceRoll, rules::Refusal> dealThrow(const std::string& sender);
  const std::optional<rules::DiceSeed>& seed() const { return seed_; }
  // A throw as a record holds it, where the seed is not known (a replay); a bot's too.
  std::optional<rules::Refusal> replayThrow(const std::string& sender, int value);
  // The bots' throws dealt since the last call, in order: the room sends each to every member.
  std::vector<rules::DiceRoll> takeBotThrows() { return std::exchange(botThrowsOut_, {}); }
  // What happened so far; the seed is in it once `revealSeed` was called.
  const MatchRecord& record() const { return record_; }
  void revealSeed();

  // Whether a room event of `sender` (a player id) may be relayed: nullopt, or why it is
  // refused. Only turn commands are judged; every other event passes.
  std::optional<rules::Refusal> admit(const std::string& sender, std::uint8_t code,
                                      const rules::Content& content);
  // A member left the room: their pawns leave the board when their turn comes, as on every
  // device.
  void memberLeft(const std::string& player);

  // The match as it stands, for a device that comes back into it (who is away aside).
  rules::MatchRestore restore() const;
  // Ends the turn of `player`, whose device is away, at turn `turn` (the number of turn starts
  // so far): the command to send every device, a FinishedGame first when the board finished
  // them and their device had not said so; or why not (their turn is over, a move is under way).
  std::variant<std::vector<rules::TurnCommand>, rules::Refusal> passTurnOf(int player, int turn);
  int indexOfPlayer(const std::string& player) const { return indexOf(player); }

  // The match is over: at most one player is left to play, or only bots play on. The referee
  // still judges what the players who finished last announce, until no turn is left.
  bool over() const { return over_; }
  // Who plays at which stake and, once over, the places.
  const MatchSettlement& settlement() const { return settlement_; }
  const rules::MatchState& state() const { return state_; }
  const rules::PlayerIds& players() const { return players_; }
  std::uint64_t refused() const { return refused_; }

 private:
  MatchReferee() = default;
  // Plays what needs no device: bots' turns, departures whose turn has come.
  void playOn();
  void finishIfOver();
  std::optional<rules::Refusal> admitAfterTheEnd(const std::string& sender, std::uint8_t code,
                                                 const rules::Content& content, int from);
  // Over, and no player has a turn left: no throw or removal of a device passes any more, only
  // a finisher's own announcement and the moves and turn ends of those placed.
  bool ended() const { return over_ && state_.activeCount() <= 1; }
  void noteTurn() {
    if (!over_) record_.turnHashes.push_back(state_.hash());
  }
  void noteReady(const std::string& player) { awaitingReady_.erase(player); }
  // The current bot's throw from the seed.
  void dealBotThrow();
  void noteEvent(const std::string& from, std::uint8_t code, const rules::Content& content,
                 bool dealt = false, bool left = false);
  int indexOf(const std::string& player) const;

  // Counts and logs a refusal; `detail` says more than the refusal does (a parser's reason).
  rules::Refusal refuse(const std::string& sender, std::uint8_t code, rules::Refusal why,
                        std::string_view detail = {});

  rules::MatchState state_;
  rules::PlayerIds players_;
  std::optional<rules::DiceSeed> seed_;
  std::uint64_t throwsDealt_ = 0;
  // The bots' throws come from the server (the seed, or a replayed record), not from "bt".
  bool dealsBots_ = false;
  // Human members whose device has not yet reported ready (ReadyToPlay) nor left: the first
  // bot throw waits for them, as every device's first turn does.
  std::set<std::string> awaitingReady_;
  std::vector<rules::DiceRoll> botThrowsOut_;
  std::function<std::int64_t()> now_;
  MatchRecord record_;
  std::size_t mostRecordedEvents_ = 0;
  MatchSettlement settlement_;
  bool over_ = false;
  std::uint64_t refused_ = 0;
  std::vector<int> throws_;            // every throw dealt, in order
  std::vector<bool> finishAnnounced_;  // by player index: their FinishedGame was relayed
};

}  // namespace zx::server
