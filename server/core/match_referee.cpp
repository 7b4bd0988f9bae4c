#include "server/core/match_referee.h"

#include <spdlog/spdlog.h>

#include <algorithm>

#include "server/core/room_table.h"

namespace zx::server {

namespace {

using rules::EventCode;
using rules::Refusal;

// A missing property and an empty one look the same to the caller.
std::string property(const RefereeRoom& room, const char* key) {
  auto it = room.properties.find(key);
  return it == room.properties.end() ? std::string() : it->second;
}

// The seats as the device of player 0 lays them out; every device's board is this one turned.
std::array<int, rules::kSeats> seatsFor(int players) {
  // With two players, player 1 takes seat 2 instead of seat 1.
  if (players == 2) return {0, 2, 1, 3};
  return {0, 1, 2, 3};
}

}  // namespace

bool MatchReferee::isTurnCommand(std::uint8_t code) {
  switch (static_cast<EventCode>(code)) {
    case EventCode::DiceRoll:
    case EventCode::PawnMove:
    case EventCode::PawnRemove:
    case EventCode::NextPlayerTurn:
    case EventCode::FinishedGame:
      return true;
    default:
      return false;
  }
}

bool MatchReferee::namesTable(const std::map<std::string, std::string>& properties,
                              int maxMembers) {
  return std::holds_alternative<RoomTable>(roomTableOf(properties, maxMembers));
}

std::unique_ptr<MatchReferee> MatchReferee::start(const RefereeRoom& room, std::string matchId,
                                                  std::optional<rules::DiceSeed> seed,
                                                  std::function<std::int64_t()> now) {
  const auto named = roomTableOf(room.properties, room.maxMembers);
  if (const auto* why = std::get_if<std::string>(&named))
    spdlog::warn("referee: room {} names no table: {}", room.name, *why);
  const auto* table = std::get_if<RoomTable>(&named);
  if (!table || room.members.empty()) return nullptr;
  // A private room by code plays with whoever is in it; a public one fills its seats with bots.
  const int players = table->seats > 0
                          ? table->seats
                          : std::clamp(static_cast<int>(room.members.size()), 2, rules::kSeats);
  if (static_cast<int>(room.members.size()) > players) return nullptr;

  auto ref = std::unique_ptr<MatchReferee>(new MatchReferee());
  ref->seed_ = seed;
  ref->mostRecordedEvents_ = room.mostRecordedEvents;
  ref->now_ = now ? std::move(now) : [] { return std::int64_t{0}; };
  // Every device names bots by the slots after the other humans, and sorts players by id.
  ref->players_ = room.members;
  for (int slot = static_cast<int>(room.members.size()) - 1; slot < players - 1; ++slot)
    ref->players_.push_back("_BOT" + std::to_string(slot));
  std::sort(ref->players_.begin(), ref->players_.end());

  rules::MatchSetup setup;
  setup.players = players;
  setup.rules = table->key.rules;
  setup.seatOfPlayer = seatsFor(players);
  for (const auto& id : ref->players_) setup.bots.push_back(id.find("_BOT") != std::string::npos);
  // Live tables always have a seed; only a replay, which has none, follows the recorded script.
  rules::BotScript script;
  if (seed)
    setup.botScript = seed->botPauses();
  else if (rules::parseBotScript(property(room, "bt"), script))
    setup.botScript = script;
  // A table with server dice publishes only the bots' pauses; its record holds their throws.
  ref->dealsBots_ = seed || (!property(room, "sh").empty() && setup.botScript.dice.empty());
  if (ref->dealsBots_ && seed) ref->awaitingReady_.insert(room.members.begin(), room.members.end());
  const int first = rules::parseDecimal(property(room, "fp"));
  setup.firstPlayer = std::clamp(first < 0 ? 0 : first, 0, players - 1);
  ref->state_.start(setup);

  ref->settlement_.matchId = std::move(matchId);
  ref->settlement_.stake = table->key.stake;
  ref->settlement_.kind = table->key.kind;
  ref->settlement_.players = players;
  ref->settlement_.humans = room.members;
  MatchRecord& rec = ref->record_;
  rec.matchId = ref->settlement_.matchId;
  rec.startedAt = ref->now_();
  for (const char* key : {"m", "pc", "pr", "fp", "bt", "sh"})
    if (auto it = room.properties.find(key); it != room.properties.end())
      rec.properties[key] = it->second;
  rec.members = room.members;
  rec.seats = players;
  rec.players = ref->players_;
  if (seed) rec.seedHash = seed->hashHex();
  ref->finishAnnounced_.assign(players, false);
  ref->noteTurn();
  ref->playOn();
  return ref;
}

int MatchReferee::indexOf(const std::string& player) const {
  auto it = std::find(players_.begin(), players_.end(), player);
  return it == players_.end() ? -1 : static_cast<int>(it - players_.begin());
}

std::optional<Refusal> MatchReferee::admit(const std::string& sender, std::uint8_t code,
                                           const rules::Content& content) {
  if (static_cast<EventCode>(code) == EventCode::ReadyToPlay && !over_) {
    noteReady(sender);
    playOn();
  }
  if (!isTurnCommand(code)) return std::nullopt;
  const int from = indexOf(sender);
  const bool finish = static_cast<EventCode>(code) == EventCode::FinishedGame;
  // The other devices place a finisher by their announcement, which may follow the move that
  // ended the match.
  if (finish && from >= 0 && finishAnnounced_[from])
    return refuse(sender, code, Refusal::FinishAnnounced);
  if (ended()) return admitAfterTheEnd(sender, code, content, from);
  if (from < 0) return refuse(sender, code, Refusal::NoSeat);
  if (static_cast<EventCode>(code) == EventCode::PawnRemove)
    return refuse(sender, code, Refusal::NoDeviceRemovesPawns);
  if (seed_ && static_cast<EventCode>(code) == EventCode::DiceRoll)
    return refuse(sender, code, Refusal::ThrowsFromServer);
  auto parsed = rules::parseTurnCommand(code, content, players_);
  if (auto* bad = std::get_if<std::string>(&parsed))
    return refuse(sender, code, Refusal::Malformed, *bad);
  const auto& command = std::get<rules::TurnCommand>(parsed);
  if (std::holds_alternative<rules::FinishedGame>(command) && !state_.finished[from])
    return refuse(sender, code, Refusal::NotFinished);
  if (auto why = state_.apply(command, from)) return refuse(sender, code, *why);
  if (finish) finishAnnounced_[from] = true;
  noteEvent(sender, code, content);
  if (static_cast<EventCode>(code) == EventCode::NextPlayerTurn) noteTurn();
  playOn();
  return std::nullopt;
}

// Only the places are left to tell: the finishers' and the last player's own announcements. A
// device that waits for a leaver's turn (a departure it took later than the referee did) plays
// on past the end: the moves and turn ends of those placed still reach it, unjudged, as the
// throws dealt after the end do; nothing of them is paid or recorded any more.
std::optional<Refusal> MatchReferee::admitAfterTheEnd(const std::string& sender, std::uint8_t code,
                                                      const rules::Content& content, int from) {
  const bool placed = from >= 0 && (state_.finished[from] || state_.active[from]);
  const auto kind = static_cast<EventCode>(code);
  if (placed && (kind == EventCode::PawnMove || kind == EventCode::NextPlayerTurn))
    return std::nullopt;
  if (kind != EventCode::FinishedGame || !placed) return refuse(sender, code, Refusal::MatchOver);
  auto parsed = rules::parseTurnCommand(code, content, players_);
  if (auto* bad = std::get_if<std::string>(&parsed))
    return refuse(sender, code, Refusal::Malformed, *bad);
  const auto* finish = std::get_if<rules::FinishedGame>(&std::get<rules::TurnCommand>(parsed));
  if (!finish || finish->player != from) return refuse(sender, code, Refusal::NotTheSender);
  finishAnnounced_[from] = true;
  return std::nullopt;
}

void MatchReferee::noteEvent(const std::string& from, std::uint8_t code,
                             const rules::Content& content, bool dealt, bool left) {
  if (over_) return;  // the record was handed over when the match ended
  if (record_.events.size() >= mostRecordedEvents_) {
    if (!record_.cut) {
      spdlog::warn("event=record_cut match={} events={} turns={}", settlement_.matchId,
                   record_.events.size(), record_.turnHashes.size());
      record_.cut = true;
      record_.turnsAtCut = record_.turnHashes.size();
    }
    return;
  }
  record_.events.push_back(RecordedEvent{now_(), from, code, content, dealt, left});
}

void MatchReferee::revealSeed() {
  if (seed_) record_.seed = seed_->hex();
}

std::optional<Refusal> MatchReferee::replayThrow(const std::string& sender, int value) {
  const int from = indexOf(sender);
  if (from < 0) return Refusal::NoSeat;
  if (over_) return Refusal::MatchOver;
  const rules::DiceRoll roll{value, from};
  if (auto why = rules::check(state_, roll, from)) return why;
  ++throwsDealt_;
  throws_.push_back(value);
  noteEvent(sender, rules::code(EventCode::DiceRoll), rules::encode(roll, players_), true);
  if (dealsBots_ && state_.isBot[from]) {
    if (!state_.playBotThrow(value)) noteTurn();
  } else {
    state_.apply(roll, from);
  }
  playOn();
  return std::nullopt;
}

Refusal MatchReferee::refuse(const std::string& sender, std::uint8_t code, Refusal why,
                             std::string_view detail) {
  ++refused_;
  spdlog::warn("event=move_refused match={} sender={} code={} reason=\"{}{}{}\"",
               settlement_.matchId, sender, code, describe(why), detail.empty() ? "" : ": ",
               detail);
  return why;
}

std::variant<rules::DiceRoll, Refusal> MatchReferee::dealThrow(const std::string& sender) {
  const std::uint8_t code = rules::code(EventCode::ThrowRequest);
  if (!seed_) return refuse(sender, code, Refusal::NoDealtThrows);
  const int from = indexOf(sender);
  if (from < 0) return refuse(sender, code, Refusal::NoSeat);
  // Settled, the match may still run on some devices (one that waits for a leaver's turn):
  // they get their throws, unjudged, as every event after the end.
  if (over_) return rules::DiceRoll{seed_->throwValue(throwsDealt_++), from};
  const rules::DiceRoll roll{seed_->throwValue(throwsDealt_), from};
  if (auto why = state_.apply(roll, from)) return refuse(sender, code, *why);
  ++throwsDealt_;
  throws_.push_back(roll.value);
  noteEvent(sender, rules::code(EventCode::DiceRoll), rules::encode(roll, players_), true);
  playOn();
  return roll;
}

rules::MatchRestore MatchReferee::restore() const {
  rules::MatchRestore out = rules::captureRestore(state_);
  out.playerIds = players_;
  out.turnHashes = record_.turnHashes;
  out.throws = throws_;
  return out;
}

std::variant<std::vector<rules::TurnCommand>, Refusal> MatchReferee::passTurnOf(int player,
                                                                                int turn) {
  if (over_) return Refusal::MatchOver;
  if (!state_.inRange(player) || player != state_.currentPlayer) return Refusal::NotYourTurn;
  if (turn != static_cast<int>(record_.turnHashes.size())) return Refusal::TurnOver;
  std::vector<rules::TurnCommand> sent;
  const std::string& id = players_[player];
  if (state_.finished[player] && !finishAnnounced_[player]) {
    finishAnnounced_[player] = true;
    sent.push_back(rules::FinishedGame{player});
    noteEvent(id, rules::code(EventCode::FinishedGame), rules::encode(sent.back(), players_));
  }
  const rules::NextPlayerTurn next{player};
  if (auto why = state_.apply(next, player)) return *why;
  sent.push_back(next);
  noteEvent(id, rules::code(EventCode::NextPlayerTurn), rules::encode(next, players_));
  noteTurn();
  playOn();
  return sent;
}

void MatchReferee::memberLeft(const std::string& player) {
  const int i = indexOf(player);
  noteReady(player);  // nobody waits for a device that has gone
  if (ended() || i < 0) return;
  noteEvent(player, 0, {}, false, true);
  if (state_.active[i]) state_.departing[i] = true;
  playOn();
}

void MatchReferee::playOn() {
  using rules::TurnPhase;
  // Past the settlement only bots are left to play: they play on, so that what the last
  // finisher announces is judged on the board every device has.
  for (int guard = 0; guard < 4096 && !ended(); ++guard) {
    int staying = 0, leaving = 0;
    for (int p = 0; p < state_.players; ++p)
      if (state_.active[p]) (state_.departing[p] ? leaving : staying) += 1;
    // At most one player left to play: the departures count now, and the match ends.
    if (leaving > 0 && staying <= 1)
      for (int p = 0; p < state_.players; ++p)
        if (state_.departing[p]) state_.removePlayer(p);
    finishIfOver();
    if (ended()) return;
    const int cur = state_.currentPlayer;
    if (state_.departing[cur] && state_.phase != TurnPhase::Moving) {
      state_.removePlayer(cur);
      finishIfOver();
      if (ended()) return;
      state_.endTurn();
      state_.beginTurn();
      noteTurn();
      continue;
    }
    if (state_.isBot[cur] && state_.active[cur] && state_.phase == TurnPhase::Throw) {
      if (!dealsBots_) {
        state_.playBotTurn();
        noteTurn();
        continue;
      }
      // A replay waits for the recorded throw, a match for every device to be ready; past the
      // settlement nobody waits for the bots' throws.
      if (!seed_ || !awaitingReady_.empty() || over_) return;
      dealBotThrow();
      continue;
    }
    return;
  }
}

void MatchReferee::dealBotThrow() {
  const int bot = state_.currentPlayer;
  const rules::DiceRoll roll{seed_->throwValue(throwsDealt_++), bot};
  throws_.push_back(roll.value);
  noteEvent(players_[bot], rules::code(EventCode::DiceRoll), rules::encode(roll, players_), true);
  botThrowsOut_.push_back(roll);
  if (!state_.playBotThrow(roll.value)) noteTurn();
}

// Does nothing once over_ is set, so playOn may call it repeatedly without adding the places
// twice.
void MatchReferee::finishIfOver() {
  int humansPlaying = 0;
  for (int p = 0; p < state_.players; ++p)
    humansPlaying += state_.active[p] && !state_.departing[p] && !state_.isBot[p];
  // Once no human plays on, the bots' order among themselves pays nobody: the match is settled.
  if (over_ || (state_.activeCount() > 1 && humansPlaying > 0)) return;
  over_ = true;
  // Places go first to those in finishingOrder, then to the active players who stay, by index. If
  // finishingOrder holds only player 0 and bots 1 and 2 are still active, the order is 0, 1, 2. A
  // departing player gets no place from the second step.
  std::vector<int> order = state_.finishingOrder;
  for (int p = 0; p < state_.players; ++p)
    if (state_.active[p] && !state_.departing[p]) order.push_back(p);
  for (int p : order) {
    // An empty entry holds a bot's place open in the settlement, so the humans behind it keep
    // their rank; the record names the bot.
    settlement_.byPlace.push_back(state_.isBot[p] ? std::string() : players_[p]);
    record_.places.push_back(players_[p]);
  }
  record_.over = true;
  spdlog::info("event=match_over match={} places={}", settlement_.matchId, order.size());
}

}  // namespace zx::server
