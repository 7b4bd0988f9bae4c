#pragma once
// Settings of the server core. server/net fills them from flags and the environment; tests
// use the defaults (with the smallest password-hash cost, see fastHashingForTests()).
// Secrets live only here and are never logged.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "rules/dice_seed.h"

namespace zx::server {

// The coin economy's settings; prices and prizes are fixed in rules/economy_tables.h.
struct EconomySettings {
  // A free wheel spin once per this many seconds of the server's clock.
  std::int64_t wheelFreePeriodSeconds = 21600;
  // A rewarded advert's full length: its reward ticket pays only this long after it was issued.
  std::int64_t advertSeconds = 5;
  // A reward ticket not used within this many seconds of issue is void.
  std::int64_t advertTicketTtlSeconds = 3600;
  // The phrase that, submitted as a nickname, pays its coins; empty: off (the default).
  std::string namePhrase;
  // The wheel's draw: uniform in [lo, hi); replaceable so tests can choose the sector.
  std::function<int(int lo, int hi)> draw;
};

struct AccountSettings {
  std::int64_t sessionTtlSeconds = 24 * 3600;
  std::int64_t realtimeTokenTtlSeconds = 24 * 3600;
  // Argon2id cost (crypto_pwhash_str). Defaults: libsodium's "interactive" limits.
  std::uint64_t pwhashOpsLimit = 2;
  std::size_t pwhashMemLimit = 64u << 20;
  std::size_t minPasswordLength = 6;
  std::size_t maxPasswordLength = 256;
  std::size_t maxEmailLength = 254;
  std::size_t maxUsernameLength = 64;
  std::size_t maxDisplayNameLength = 64;
  std::size_t maxCustomIdLength = 128;
  std::size_t maxKeyBytes = 64;
  std::size_t maxValueBytes = 16 * 1024;
  std::size_t maxKeysPerUpdate = 100;
  // What one player may keep in user data at all; bytes count keys and values.
  std::size_t maxKeysPerPlayer = 300;
  std::size_t maxUserDataBytesPerPlayer = 256 * 1024;
  std::size_t maxFriends = 500;
  // An address gets at most one recovery e-mail per this many seconds.
  std::int64_t recoveryCooldownSeconds = 60;
  // App ids a realtime token may be issued for; empty accepts any non-empty id up to 64 bytes.
  std::vector<std::string> realtimeAppIds;
  // The development social provider: its tokens are HMAC-signed with this secret. Empty
  // turns the provider (and the dev token route) off.
  std::string devSocialSecret;
  // Makes the id of a new player; empty: random ids. A simulator seeds it so that a seed
  // replays the same seating (players are sorted by id).
  std::function<std::string()> playerIdSource;
  EconomySettings economy;
  // Match records older than this are removed as new ones are kept.
  std::int64_t matchRecordSeconds = 30 * 24 * 3600;
  std::size_t maxMatchRecordsFetched = 50;
  // One answer of match records stops before this many bytes of records (the newest record is
  // always sent), so that a player's history cannot hold a worker for long.
  std::size_t maxMatchRecordBytesFetched = 2 * 1024 * 1024;
};

struct RealtimeSettings {
  // HMAC-SHA256 key of realtime tokens; must be at least 32 bytes.
  std::string tokenSecret;
  std::uint8_t maxRoomMembers = 16;  // cap, and the size of rooms created with maxMembers 0
  std::size_t maxRoomNameBytes = 64;
  std::size_t maxPropertyCount = 32;
  std::size_t maxPropertyKeyBytes = 64;
  std::size_t maxPropertyValueBytes = 4096;
  std::size_t maxEventTextBytes = 4096;
  // Key and value bytes of a room's lobby-listed properties together: every lobby member
  // gets them for every room, so they have to stay small.
  std::size_t maxListedPropertyBytes = 1024;
  std::size_t roomListChunk = 256;              // rooms per RoomListUpdate frame, at most...
  std::size_t roomListFrameBytes = 256 * 1024;  // ...and this many bytes per frame
  // false: every room change goes to the lobby at once. true: changes are coalesced per room
  // and sent when the transport calls RoomService::flushLobby() (e.g. every 100 ms), which
  // keeps a busy lobby from costing (room changes x lobby members) frames.
  bool batchLobbyUpdates = false;
  // A lobby member gets the next part of the room list only while fewer than this many bytes
  // wait for it (Outbox::pendingBytes), so a long list reaches every reader at its own pace
  // instead of counting against it as a slow reader. Parts still waiting go out from
  // RoomService::flushLobby().
  std::size_t lobbyPendingBytes = 256 * 1024;
  // Changed rooms remembered for a lobby member who is behind; past that it gets the whole
  // list again (reset), so a member's backlog never costs more than the list itself.
  std::size_t lobbyBacklogRooms = 1024;
  // Rooms created from one client address, and their names and lobby-listed properties in
  // bytes, while they exist: many free accounts on one address cannot fill the lobby.
  // Connections without an address (in-process transports) are not counted.
  std::size_t maxRoomsPerAddress = 500;
  std::size_t maxListedBytesPerAddress = 64 * 1024;
  // Joins by name that find no room (or a closed or full one) per minute, per connection and
  // per client address (a minute's worth at once): private room codes cannot be scanned.
  // 0: no limit.
  std::uint32_t failedJoinsPerMinute = 10;
  std::uint32_t failedJoinsPerMinutePerAddress = 60;
  std::size_t maxChannels = 16;
  std::size_t maxWatchedFriends = 500;
  std::size_t maxChatTextBytes = 2048;
  std::size_t maxIdBytes = 128;  // user ids, user names, app ids, versions
  // Rooms that name a table ("m" or "pc") have their match followed and checked by a referee
  // (match_referee.h), which also settles the stake and prizes.
  bool refereeMatches = true;
  // A refereed match's record stops growing past this many events (kept with "cut"): an honest
  // four-player match takes a few thousand at most, two players who keep passing no end.
  std::size_t mostRecordedEvents = 6000;
  // Draws the secret dice seed of each refereed match; empty: the secure random source. A
  // simulator seeds it so that a run replays the same throws.
  std::function<rules::DiceSeed()> diceSeedSource;
  // A player of a running refereed match whose connection goes away keeps the seat this many
  // seconds of `roomClock`: the match goes on and the player may Rejoin; past it they leave as
  // any leaver does. 0: they leave at once.
  double rejoinGraceSeconds = 60;
  // Seconds, monotonic, for the rooms' timers; empty: the steady clock. RoomService::tick()
  // runs them.
  std::function<double()> roomClock;
};

struct CoreSettings {
  AccountSettings accounts;
  RealtimeSettings realtime;
};

// Smallest Argon2id cost libsodium allows, so tests stay fast.
void fastHashingForTests(AccountSettings& settings);

}  // namespace zx::server
