/*
 * Turns the properties a room is created with into a table, no table or a refusal, and later
 * refuses property updates that would alter that choice. Creation goes through roomTableOf,
 * updates through tableChangeRefused. Neither keeps state: the room's current properties are the
 * only record of what was fixed, so the second has to be asked before a change is applied.
 */
#include "server/core/room_table.h"

#include <array>

#include "rules/offered_tables.h"

namespace zx::server {

namespace {

constexpr std::array<const char*, 3> kTableProperties{"m", "pc", "pr"};
// Fixed with the table: a host who moved it after the others sat down would pick who starts.
constexpr const char* kFirstSeat = "fp";
constexpr int kPrivateSeats = 4;

std::optional<std::string> propertyOf(const RoomProperties& p, const char* key) {
  auto it = p.find(key);
  if (it == p.end()) return std::nullopt;
  return it->second;
}

// Enough of a client's text to recognise it in a log line, never all of it.
std::string quoted(const std::string& text) { return "\"" + text.substr(0, 40) + "\""; }

int seatsOf(rules::TableKey::Kind kind) {
  return kind == rules::TableKey::Kind::FourPlayer ? 4 : 2;
}

}  // namespace

std::variant<NoTable, RoomTable, std::string> roomTableOf(const RoomProperties& p, int maxMembers) {
  const auto key = propertyOf(p, "m");
  const auto stake = propertyOf(p, "pc");
  if (key && stake) return std::string("a room names one table: \"m\" or \"pc\", not both");
  if (key) {
    auto table = rules::offeredTable(*key);
    if (!table) return "\"m\" " + quoted(*key) + " names no table this server offers";
    // A public table needs its exact size: a FourPlayer key with maxMembers 2 is refused.
    const int seats = seatsOf(table->kind);
    if (maxMembers != seats)
      return "the table " + *key + " seats " + std::to_string(seats) + " members, not " +
             std::to_string(maxMembers);
    return RoomTable{*table, seats};
  }
  // "pr" alone makes no table; it is read only once a stake is present.
  if (!stake) return NoTable{};
  auto offered = rules::offeredPrivateStake(*stake);
  if (!offered) return "\"pc\" " + quoted(*stake) + " is no stake this server offers";
  const auto mode = propertyOf(p, "pr");
  const auto rules = rules::privateTableMode(mode);
  if (!rules) return "\"pr\" " + quoted(*mode) + " names no rule mode this server offers";
  if (maxMembers < 2 || maxMembers > kPrivateSeats)
    return "a private table seats 2 to 4 members, not " + std::to_string(maxMembers);
  // The checked member count is not stored: a private room for 3 still gets seats 0, where a
  // public table carries 2 or 4.
  return RoomTable{
      rules::TableKey{rules->rules, rules::TableKey::Kind::Private, *offered, rules->name}, 0};
}

std::optional<std::string> tableChangeRefused(const RoomProperties& current,
                                              const RoomProperties& changes) {
  auto changed = [&](const char* key) {
    auto change = changes.find(key);
    // Sending a key again with its present value is no change. A missing key compares as nullopt,
    // so adding "m" counts as one even when its text is empty.
    return change != changes.end() && propertyOf(current, key) != change->second;
  };
  // Checked for rooms without a table too, otherwise a plain room could become one later.
  for (const char* key : kTableProperties)
    if (changed(key)) return std::string("\"") + key + "\" is fixed when the room is made";
  const bool isTable = propertyOf(current, "m") || propertyOf(current, "pc");
  if (isTable && changed(kFirstSeat))
    return std::string("\"") + kFirstSeat + "\" is fixed when the table is made";
  return std::nullopt;
}

}  // namespace zx::server
