#pragma once
// The table a room's properties name, checked against the offered tables: a public table by
// its matchmaking key "m", a private one by its stake "pc" and rules "pr". These properties, the
// seat count and a table's first seat "fp" are fixed when the room is made: a room is a table from
// its creation for its whole life, or never.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>

#include "rules/table_key.h"

namespace zx::server {

using RoomProperties = std::map<std::string, std::string>;

struct RoomTable {
  rules::TableKey key;
  int seats =
      0;  // bots fill what the members leave of a public table; a private one plays its members
};

struct NoTable {};
// What the properties of a room of `maxMembers` name: no table, an offered one, or why they
// name one the game does not offer (the room must not be made).
std::variant<NoTable, RoomTable, std::string> roomTableOf(const RoomProperties& properties,
                                                          int maxMembers);
// Whether `changes` would touch what fixes a room's table (at a table also its first seat
// "fp"); the reason, or nullopt.
std::optional<std::string> tableChangeRefused(const RoomProperties& current,
                                              const RoomProperties& changes);

}  // namespace zx::server
