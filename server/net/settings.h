#pragma once
// Settings of zandorix-server: every one from a flag (--name value or --name=value) or from
// the environment (ZANDORIX_NAME, dashes as underscores); a flag wins over the environment.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace zx::server::net {

struct NetSettings {
  std::string bind = "127.0.0.1";
  std::uint16_t port = 7350;    // 0: any free port (written to DIR/server.port)
  std::string adminBind;        // empty: GET /health on the main port; else only on this address...
  std::uint16_t adminPort = 0;  // ...and port (0: any free one, written to DIR/admin.port)
  std::string dataDir = "zandorix-data";
  // sqlite:PATH or postgresql://...; empty: DIR/zandorix.sqlite3. A connection string may hold
  // a password: never log it.
  std::string store;
  // Several nodes as one service: NATS server URLs (nats://host:port, comma-separated; may
  // hold a password: never log it). Empty: this node alone.
  std::string cluster;
  std::string advertise;  // where clients reach this node (ws://...); empty: ws://BIND:PORT
  std::string nodeId;     // this node's name in the cluster; empty: made at start
  std::uint32_t maxEventsPerS = 50;   // frames per second per WebSocket connection, 0 for none...
  std::uint32_t eventsBurstS = 3;     // ...with bursts up to this many seconds' worth
  std::uint32_t maxConnPerIp = 1000;  // 0 for none
  std::uint32_t maxFrameBytes = 64 * 1024;  // largest WebSocket message accepted
  std::uint32_t maxHttpBodyBytes = 256 * 1024;
  std::uint32_t maxHttpPerSPerIp =
      20;  // backend requests per second per client address, 0 for none...
  std::uint32_t httpBurstPerIp = 40;  // ...with bursts up to this many
  std::uint32_t loginFailuresPerAccount =
      5;  // failed e-mail logins before each next try waits longer, 0 for none
  std::uint32_t loginFailuresPerIp = 20;            // the same per client address
  std::uint32_t maxBackendQueue = 1000;             // waiting backend requests; beyond: 503
  std::uint32_t maxBackendQueuedBytes = 32u << 20;  // bytes those hold; beyond: 503
  std::uint32_t idleTimeoutS =
      30;  // a ping goes out after half of it; silence for all of it drops the peer
  std::uint32_t maxQueuedBytes = 4u << 20;  // a reader this far behind is dropped
  std::uint64_t maxTotalQueuedBytes = 0;  // all readers together; 0: fitted to the machine at start
  std::uint32_t loginTimeoutS =
      10;  // a WebSocket without an accepted Connect by then is closed; 0 for none
  std::uint32_t ioThreads = 2;       // network threads (sockets, rooms and chat)
  std::uint32_t backendThreads = 8;  // on PostgreSQL; SQLite's backend runs on one
  std::uint32_t lobbyBatchMs = 100;  // room list changes gathered this long; 0 sends each at once
  std::string logLevel = "info";
  std::string tokenSecret;      // empty: DIR/realtime-token.secret, generated when missing
  std::string devSocialSecret;  // empty: development social login off
  std::string smtpHost;         // empty: mail goes to DIR/outbox/
  std::uint16_t smtpPort = 25;
  std::string mailFrom = "noreply@zandorix.invalid";
  std::uint32_t sessionTtlS = 24 * 3600;
  std::uint32_t realtimeTokenTtlS = 24 * 3600;
  // Core limits (defaults as in server/core/settings.h).
  std::uint32_t maxListedPropertyBytes =
      1024;  // a room's lobby-listed property keys and values together
  std::uint32_t roomListFrameBytes = 256 * 1024;  // bytes per room list frame
  std::uint32_t maxRoomsPerIp = 500;  // rooms created from one client address that exist at once
  std::uint32_t maxListedBytesPerIp =
      64 * 1024;                              // their names and lobby-listed properties in bytes
  std::uint32_t failedJoinsPerMin = 10;       // joins by name finding no room, per connection
  std::uint32_t failedJoinsPerMinPerIp = 60;  // ... per client address
  std::uint32_t recoveryCooldownS = 60;       // one recovery mail per address per this long
  std::uint32_t recoveryMailsPerIpPerDay =
      20;  // recovery mails one client address may have sent a day, 0 for no cap
  std::uint32_t recoveryMailsPerEmailPerDay = 5;  // ... one mailbox may get a day
  std::uint32_t recoveryMailsPerDay = 5000;       // ... the whole server may send a day
  std::uint32_t maxKeysPerPlayer = 300;           // user-data keys one player keeps
  std::uint32_t maxUserDataBytesPerPlayer =
      256 * 1024;  // user-data bytes (keys and values) one player keeps
  // The coin economy (server/core/settings.h EconomySettings) and the match records.
  std::uint32_t wheelFreePeriodS = 21600;  // a free wheel spin once per this long
  std::uint32_t advertSeconds = 5;         // a reward ticket pays this long after its advert began
  std::string namePhrase;                  // the nickname that pays coins; empty: off
  std::uint32_t matchRecordDays = 30;      // match records kept this long
  std::uint32_t matchRecordEvents = 6000;  // a match's record stops growing past this many
  bool referee = true;                     // the server follows and checks every table's match
  std::uint32_t rejoinGraceS = 60;         // a dropped player's seat waits this long
  std::uint32_t roomClockSpeed = 1;        // tests: the rooms' timers run this many times faster
  bool fullSync = false;                   // fsync every commit (survives power loss, slower)
  bool fastHashing = false;                // smallest Argon2id cost: for tests only
  // The browser client.
  std::string webRoot;                      // folder served at / (empty: no static files)
  std::vector<std::string> allowedOrigins;  // other origins whose pages may use the services
  std::vector<std::string> trustedProxies;  // peers whose X-Forwarded-For names the client
};

// The settings, or a message for the user (help text when asked for, an error otherwise).
struct SettingsError {
  std::string message;
  bool help = false;
};
using EnvFn = std::function<std::optional<std::string>(const std::string& name)>;
std::variant<NetSettings, SettingsError> parseSettings(const std::vector<std::string>& args,
                                                       const EnvFn& env);
EnvFn processEnv();
std::string usage();

}  // namespace zx::server::net
