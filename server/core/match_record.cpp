/*
 * Writes a match record as JSON, reads it back, and plays it again through a fresh MatchReferee.
 * The replay feeds the referee the recorded events in order, then compares the turn hashes and
 * places it arrives at with the stored ones. Disagreements are collected rather than thrown, so
 * one bad event does not hide the later ones.
 */
#include "server/core/match_record.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>

#include "rules/dice_seed.h"
#include "server/core/match_referee.h"

namespace zx::server {

namespace {

using nlohmann::json;

std::string hex64(std::uint64_t v) {
  // Sixteen zero-padded digits and the NUL; parseMatchRecord reads them back in base 16.
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(v));
  return text;
}

json contentJson(const rules::Content& c) {
  if (const auto* i = std::get_if<std::int32_t>(&c)) return *i;
  if (const auto* t = std::get_if<std::string>(&c)) return *t;
  // Empty content becomes null, which contentOf turns back into empty content.
  return nullptr;
}

rules::Content contentOf(const json& j) {
  if (j.is_number_integer()) return static_cast<std::int32_t>(j.get<std::int64_t>());
  if (j.is_string()) return j.get<std::string>();
  return std::monostate{};
}

}  // namespace

std::string toJsonText(const MatchRecord& r) {
  json events = json::array();
  for (const auto& e : r.events) {
    json one = {
        {"at", e.at}, {"from", e.from}, {"code", e.code}, {"content", contentJson(e.content)}};
    // The flags are written only when true; the parser takes a missing one as false.
    if (e.dealt) one["dealt"] = true;
    if (e.left) one["left"] = true;
    events.push_back(std::move(one));
  }
  json hashes = json::array();
  // A cut record's events stop at its bound while the referee may go on adding hashes. Cut with 40
  // hashes and ending with 55, it is written with the first 40.
  const std::size_t turns =
      r.cut ? std::min(r.turnsAtCut, r.turnHashes.size()) : r.turnHashes.size();
  for (std::size_t t = 0; t < turns; ++t) hashes.push_back(hex64(r.turnHashes[t]));
  json out = {{"matchId", r.matchId},   {"startedAt", r.startedAt}, {"properties", r.properties},
              {"members", r.members},   {"seats", r.seats},         {"players", r.players},
              {"seedHash", r.seedHash}, {"seed", r.seed},           {"events", events},
              {"turnHashes", hashes},   {"places", r.places},       {"over", r.over}};
  if (r.cut) out["cut"] = true;
  // Invalid UTF-8 is replaced instead of making dump() throw.
  return out.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::optional<MatchRecord> parseMatchRecord(const std::string& text, std::string& why) {
  // With exceptions off, broken text gives a discarded value, tested below.
  const json j = json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    why = "not a JSON object";
    return std::nullopt;
  }
  // at() and get() throw on a missing or mistyped field, and stoull on a hash that is no number;
  // all end in the catch below as a reason in `why`. Fields read with value() may be absent.
  try {
    MatchRecord r;
    r.matchId = j.value("matchId", "");
    r.startedAt = j.value("startedAt", std::int64_t{0});
    r.properties = j.at("properties").get<std::map<std::string, std::string>>();
    r.members = j.at("members").get<std::vector<std::string>>();
    r.seats = j.at("seats").get<int>();
    r.players = j.value("players", std::vector<std::string>{});
    r.seedHash = j.value("seedHash", "");
    r.seed = j.value("seed", "");
    for (const auto& e : j.at("events"))
      r.events.push_back(RecordedEvent{e.value("at", std::int64_t{0}),
                                       e.at("from").get<std::string>(),
                                       e.at("code").get<std::uint8_t>(), contentOf(e.at("content")),
                                       e.value("dealt", false), e.value("left", false)});
    for (const auto& h : j.value("turnHashes", std::vector<std::string>{}))
      r.turnHashes.push_back(std::stoull(h, nullptr, 16));
    r.places = j.value("places", std::vector<std::string>{});
    r.over = j.value("over", false);
    r.cut = j.value("cut", false);
    // Every hash read was a kept one, so writing a cut record again drops none of them.
    r.turnsAtCut = r.turnHashes.size();
    return r;
  } catch (const std::exception& e) {
    why = std::string("malformed record: ") + e.what();
    return std::nullopt;
  }
}

ReplayReport replayRecord(const MatchRecord& record) {
  ReplayReport report;
  auto disagree = [&](std::string what) { report.disagreements.push_back(std::move(what)); };
  std::optional<rules::DiceSeed> seed;
  if (!record.seed.empty()) {
    // A seed that parses but fails its hash is still kept, so the throws are compared with it as
    // well.
    seed = rules::parseDiceSeed(record.seed);
    if (!seed)
      disagree("the revealed seed is no seed");
    else if (!rules::seedMatchesHash(*seed, record.seedHash))
      disagree("the revealed seed does not match the published hash");
  }
  // Started without a seed, the referee deals nothing itself: recorded throws reach it through
  // replayThrow, and it stops at a bot's throw until the record supplies one.
  auto ref = MatchReferee::start(
      RefereeRoom{"replay", record.members, record.properties, record.seats}, record.matchId);
  if (!ref) {
    disagree("the record names no table the rules know");
    return report;
  }
  // Index of the next dealt throw in the seed's sequence, players and bots together, counted from
  // 0 as the referee counts them when dealing.
  std::uint64_t throws = 0;
  for (std::size_t i = 0; i < record.events.size(); ++i) {
    const RecordedEvent& e = record.events[i];
    const std::string at = "event " + std::to_string(i) + ": ";
    if (e.left) {
      ref->memberLeft(e.from);
      continue;
    }
    if (e.dealt) {
      auto parsed = rules::parseTurnCommand(e.code, e.content, ref->players());
      const auto* command = std::get_if<rules::TurnCommand>(&parsed);
      const auto* roll = command ? std::get_if<rules::DiceRoll>(command) : nullptr;
      if (!roll) {
        // Such an entry does not advance `throws`, so the next real throw is compared with the
        // same index.
        disagree(at + "a dealt throw that is no throw");
        continue;
      }
      if (seed && seed->throwValue(throws) != roll->value)
        disagree(at + "throw " + std::to_string(throws) + " was " + std::to_string(roll->value) +
                 ", the seed gives " + std::to_string(seed->throwValue(throws)));
      ++throws;
      // The recorded value is played even where the seed differs, so the board follows the match
      // as recorded.
      if (auto why = ref->replayThrow(e.from, roll->value))
        disagree(at + "the rules refuse it: " + std::string(rules::describe(*why)));
      continue;
    }
    if (auto why = ref->admit(e.from, e.code, e.content))
      disagree(at + "the rules refuse it: " + std::string(rules::describe(*why)));
  }
  report.turnHashes = ref->record().turnHashes;
  report.places = ref->record().places;
  // A cut record holds the match's beginning: its hashes are checked as far as they go, and
  // the places, which came from the unrecorded rest, cannot be.
  std::vector<std::uint64_t> expected = record.turnHashes;
  if (record.cut) {
    // If the replay gives 41 hashes and the record holds 40, both are compared over the first 40.
    const std::size_t common = std::min(report.turnHashes.size(), expected.size());
    report.turnHashes.resize(common);
    expected.resize(common);
    report.places = record.places;
  }
  if (report.turnHashes != expected) {
    // Finds the first difference: 12, 15, 19 against 12, 15, 20 part at turn 2. If one list is
    // only longer, that is the length of the shorter.
    std::size_t t = 0;
    while (t < report.turnHashes.size() && t < expected.size() &&
           report.turnHashes[t] == expected[t])
      ++t;
    disagree("the board hashes part at turn " + std::to_string(t));
  }
  if (report.places != record.places) disagree("the places differ");
  // Needs a usable seed and no disagreement of any kind, so differing places alone also leave it
  // false.
  report.seedChecked = seed && report.disagreements.empty();
  return report;
}

}  // namespace zx::server
