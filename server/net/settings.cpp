/*
 * Turns the process environment and the command line into one NetSettings, with a single table
 * driving both. Each row of options() ties a name to a setter that parses the text, checks it and
 * writes one field, so the lookup, the variable names and the help text all come from the same
 * row. parseSettings starts from the struct's defaults, applies the variables, then the arguments,
 * and last checks the rules that no setter covers. The first problem ends the parse, and the
 * caller gets a message instead of half-filled settings.
 */
#include "server/net/settings.h"

#include "server/net/web_access.h"
#include "server/cluster/bus_messages.h"
#include "server/store/store_choice.h"

#include <cctype>
#include <charconv>
#include <cstdlib>
#include <limits>
#include <sstream>

namespace zx::server::net {

namespace {

using Setter = std::function<std::optional<std::string>(NetSettings&, const std::string&)>;

// One row of the settings table. A new setting needs a field in NetSettings and a row in
// options(); parsing, its variable and its help line follow from those.
struct Option {
  // Written without the leading dashes, in lower case with "-" between words: find() compares it
  // exactly and envName() derives the variable from it.
  const char* name;
  const char* help;
  // Returns nullopt once the field is written, or a message that leaves out the setting's name,
  // because parseSettings puts the flag or the variable in front of it.
  Setter set;
  bool isFlag = false;  // takes no value on the command line
};

// T is deduced from the member pointer, so the accepted range follows the field's type: 70000 is
// refused for the 16-bit port but fits a 32-bit limit. Changing a field's type changes its range
// without touching the table.
template <class T>
Setter number(T NetSettings::*field) {
  // The member pointer is captured by value, since the setter lives on in the table long after
  // this call has returned.
  return [field](NetSettings& s, const std::string& v) -> std::optional<std::string> {
    unsigned long long n = 0;
    auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
    // from_chars skips no blanks and takes no sign for an unsigned type, so " 5", "+5" and "-1"
    // all fail. It stops at the first non-digit, and the end check turns that into an error:
    // "50ms" would otherwise pass as 50. The comparison with the maximum must come before the cast
    // below, which would silently cut a larger number down.
    if (ec != std::errc() || end != v.data() + v.size() || v.empty() ||
        n > std::numeric_limits<T>::max())
      return "not a number in range: " + v;
    s.*field = static_cast<T>(n);
    return std::nullopt;
  };
}
// Accepts any text, the empty string included, which many of these fields read as "off" or "use
// the default". Fields with a required form, such as advertise, are checked at the end of
// parseSettings.
Setter text(std::string NetSettings::*field) {
  return [field](NetSettings& s, const std::string& v) -> std::optional<std::string> {
    s.*field = v;
    return std::nullopt;
  };
}
// A comma-separated list; `check` vets each entry (a message when it is bad).
Setter list(std::vector<std::string> NetSettings::*field,
            std::function<std::optional<std::string>(const std::string&)> check) {
  // Builds the list aside and stores it only when every entry has passed, so a bad entry leaves
  // the field as it was.
  return [field, check](NetSettings& s, const std::string& v) -> std::optional<std::string> {
    std::vector<std::string> out;
    std::stringstream in(v);
    for (std::string item; std::getline(in, item, ',');) {
      // For an entry of blanks only, the first search gives npos and the erase empties the string;
      // the second search then gives npos too, and npos + 1 wraps to 0, which is a valid position.
      // Such entries are skipped, so "a, ,b," yields just a and b.
      item.erase(0, item.find_first_not_of(" \t"));
      item.erase(item.find_last_not_of(" \t") + 1);
      if (item.empty()) continue;
      if (auto err = check(item)) return err;
      out.push_back(item);
    }
    // Replaces the list instead of adding to it: a flag drops the entries its variable gave, and
    // an empty value clears the field.
    s.*field = std::move(out);
    return std::nullopt;
  };
}
// The words are matched exactly and in lower case, so "True" or an empty value is an error and not
// a silent false.
Setter boolean(bool NetSettings::*field) {
  return [field](NetSettings& s, const std::string& v) -> std::optional<std::string> {
    if (v == "1" || v == "true" || v == "yes" || v == "on")
      s.*field = true;
    else if (v == "0" || v == "false" || v == "no" || v == "off")
      s.*field = false;
    else
      return "not a boolean: " + v;
    return std::nullopt;
  };
}

// The message never repeats the value, which may hold a password.
Setter storeChoice() {
  return [](NetSettings& s, const std::string& v) -> std::optional<std::string> {
    // The parse serves only as a check here, so that a malformed choice is reported at startup
    // under the setting's name. The field keeps the text as given, and whoever opens the store has
    // to parse it again.
    auto parsed = zx::server::parseStoreChoice(v);
    if (auto* e = std::get_if<std::string>(&parsed)) return *e;
    s.store = v;
    return std::nullopt;
  };
}

// "*" is an entry like any other, so it may stand alone or beside named origins.
std::optional<std::string> checkOrigin(const std::string& origin) {
  if (origin == "*" || isOrigin(origin)) return std::nullopt;
  return "not an origin (scheme://host[:port]): " + origin;
}
// The canonical form is only tested for presence; the list keeps the address as it was typed.
std::optional<std::string> checkAddress(const std::string& address) {
  if (canonicalAddress(address)) return std::nullopt;
  return "not an IP address: " + address;
}

// Built once, on the first call, and never changed after that, so pointers to its rows stay valid
// until the program exits. The order of the rows is the order of the help text and the order in
// which variables are read. Defaults quoted in the help are plain text: the real ones are the
// initialisers in NetSettings, and both must be changed together.
const std::vector<Option>& options() {
  static const std::vector<Option> all = {
      {"bind", "address to listen on (default 127.0.0.1)", text(&NetSettings::bind)},
      {"port", "TCP port (default 7350; 0 picks a free one, written to DIR/server.port)",
       number(&NetSettings::port)},
      {"admin-bind",
       "serve GET /health only on this address, not on the main port (default: main port)",
       text(&NetSettings::adminBind)},
      {"admin-port", "port for --admin-bind (default 0: a free one, written to DIR/admin.port)",
       number(&NetSettings::adminPort)},
      {"data", "data folder: SQLite file, secrets, outbox (default ./zandorix-data)",
       text(&NetSettings::dataDir)},
      {"store",
       "sqlite:PATH or postgresql://user@host:port/db (default: SQLite in DIR); give a "
       "password through the environment or ~/.pgpass, not the command line",
       storeChoice()},
      {"cluster",
       "join the other nodes over this NATS server or cluster (nats://host:port, several "
       "separated by commas; default: this node alone); all nodes share --store and "
       "--token-secret",
       text(&NetSettings::cluster)},
      {"advertise",
       "with --cluster: the address clients reach this node at, ws:// or wss:// (default "
       "ws://BIND:PORT)",
       text(&NetSettings::advertise)},
      {"node-id",
       "with --cluster: this node's name, 1 to 64 of 0-9, a-z and - (default: made at start)",
       text(&NetSettings::nodeId)},
      {"max-events-per-s", "frames per second per WebSocket connection (default 50, 0 for none)",
       number(&NetSettings::maxEventsPerS)},
      {"events-burst-s",
       "seconds' worth of those frames a connection may send at once (default 3, at least 1)",
       number(&NetSettings::eventsBurstS)},
      {"max-conn-per-ip", "open connections per client address (default 1000, 0 for none)",
       number(&NetSettings::maxConnPerIp)},
      {"max-frame-bytes", "largest WebSocket message (default 65536)",
       number(&NetSettings::maxFrameBytes)},
      {"max-http-body-bytes", "largest HTTP request body (default 262144)",
       number(&NetSettings::maxHttpBodyBytes)},
      {"max-http-per-s-per-ip",
       "backend requests per second per client address (default 20, 0 for none)",
       number(&NetSettings::maxHttpPerSPerIp)},
      {"http-burst-per-ip", "backend requests one address may send at once (default 40)",
       number(&NetSettings::httpBurstPerIp)},
      {"login-failures-per-account",
       "failed e-mail logins to one account before each next try waits longer "
       "(default 5, 0 for no throttle)",
       number(&NetSettings::loginFailuresPerAccount)},
      {"login-failures-per-ip", "the same per client address (default 20, 0 for no throttle)",
       number(&NetSettings::loginFailuresPerIp)},
      {"max-backend-queue", "backend requests waiting at most, then 503 (default 1000)",
       number(&NetSettings::maxBackendQueue)},
      {"max-backend-queued-bytes", "bytes those requests may hold, then 503 (default 33554432)",
       number(&NetSettings::maxBackendQueuedBytes)},
      {"idle-timeout-s", "drop a WebSocket peer silent this long; pinged after half (default 30)",
       number(&NetSettings::idleTimeoutS)},
      {"max-queued-bytes", "drop a WebSocket reader this far behind (default 4194304)",
       number(&NetSettings::maxQueuedBytes)},
      {"max-total-queued-bytes",
       "bytes queued to all WebSocket readers together; past it the slowest "
       "are dropped (default 0: a sixteenth of the machine's memory)",
       number(&NetSettings::maxTotalQueuedBytes)},
      {"login-timeout-s",
       "close a WebSocket that has not sent an accepted Connect by then (default 10, 0 for none)",
       number(&NetSettings::loginTimeoutS)},
      {"io-threads", "network threads for sockets, rooms and chat (default 2)",
       number(&NetSettings::ioThreads)},
      {"backend-threads",
       "backend threads on a PostgreSQL store, each with its own connection; user data, "
       "friends lists and match records are served on all of them (default 8; SQLite: one)",
       number(&NetSettings::backendThreads)},
      {"lobby-batch-ms",
       "gather room list changes for lobby members this long, 0 for none (default 100)",
       number(&NetSettings::lobbyBatchMs)},
      {"log-level", "trace, debug, info, warn, error, off (default info)",
       text(&NetSettings::logLevel)},
      {"token-secret", "realtime token key, at least 32 bytes (default: generated into DIR)",
       text(&NetSettings::tokenSecret)},
      {"dev-social-secret", "turns the development social login on, at least 16 bytes",
       text(&NetSettings::devSocialSecret)},
      {"smtp-host", "SMTP server for recovery mail (default none: DIR/outbox/)",
       text(&NetSettings::smtpHost)},
      {"smtp-port", "SMTP port (default 25)", number(&NetSettings::smtpPort)},
      {"mail-from", "sender address of recovery mail", text(&NetSettings::mailFrom)},
      {"session-ttl-s", "backend session ticket lifetime (default 86400)",
       number(&NetSettings::sessionTtlS)},
      {"realtime-token-ttl-s", "realtime token lifetime (default 86400)",
       number(&NetSettings::realtimeTokenTtlS)},
      {"max-listed-property-bytes",
       "bytes of a room's lobby-listed properties, keys and values (default 1024)",
       number(&NetSettings::maxListedPropertyBytes)},
      {"room-list-frame-bytes", "largest room list frame sent to lobby members (default 262144)",
       number(&NetSettings::roomListFrameBytes)},
      {"max-rooms-per-ip", "rooms created from one client address that exist at once (default 500)",
       number(&NetSettings::maxRoomsPerIp)},
      {"max-listed-bytes-per-ip",
       "bytes of room names and lobby-listed properties of the rooms from one client address "
       "(default 65536)",
       number(&NetSettings::maxListedBytesPerIp)},
      {"max-failed-joins-per-min",
       "joins by name that find no open room with a seat, per connection a minute (default 10, 0 "
       "for no limit)",
       number(&NetSettings::failedJoinsPerMin)},
      {"max-failed-joins-per-min-per-ip",
       "the same per client address (default 60, 0 for no limit)",
       number(&NetSettings::failedJoinsPerMinPerIp)},
      {"recovery-cooldown-s", "one recovery e-mail per address per this many seconds (default 60)",
       number(&NetSettings::recoveryCooldownS)},
      {"recovery-mails-per-ip-per-day",
       "recovery e-mails one client address may have sent a day (default 20, 0 for "
       "no cap)",
       number(&NetSettings::recoveryMailsPerIpPerDay)},
      {"recovery-mails-per-email-per-day",
       "recovery e-mails one mailbox may get a day (default 5, 0 for no cap)",
       number(&NetSettings::recoveryMailsPerEmailPerDay)},
      {"recovery-mails-per-day",
       "recovery e-mails the server may send a day (default 5000, 0 for no cap)",
       number(&NetSettings::recoveryMailsPerDay)},
      {"max-keys-per-player", "user-data keys one player may keep (default 300)",
       number(&NetSettings::maxKeysPerPlayer)},
      {"max-user-data-bytes-per-player",
       "user-data bytes, keys and values, one player may keep (default 262144)",
       number(&NetSettings::maxUserDataBytesPerPlayer)},
      {"wheel-free-period-s",
       "a free fortune-wheel spin once per this many seconds (default 21600: six hours, as the "
       "wheel shows)",
       number(&NetSettings::wheelFreePeriodS)},
      {"advert-seconds",
       "a rewarded advert's full length: its reward ticket pays only after it (default 5, the "
       "house video)",
       number(&NetSettings::advertSeconds)},
      {"name-phrase", "the nickname that pays coins instead of renaming (default none: off)",
       text(&NetSettings::namePhrase)},
      {"match-record-days", "days match records are kept (default 30)",
       number(&NetSettings::matchRecordDays)},
      {"match-record-events",
       "a match's record holds at most this many events, then is kept cut (default 6000)",
       number(&NetSettings::matchRecordEvents)},
      {"referee", "follow and check every table's match: on or off (default on)",
       boolean(&NetSettings::referee)},
      {"web-root", "folder of the browser client, served at / (default none)",
       text(&NetSettings::webRoot)},
      {"allowed-origins",
       "comma-separated origins (scheme://host[:port]) whose pages may use the services besides "
       "the server's own; * for any (default none)",
       list(&NetSettings::allowedOrigins, checkOrigin)},
      {"trusted-proxies",
       "comma-separated addresses of proxies whose X-Forwarded-For gives the client address "
       "(default none)",
       list(&NetSettings::trustedProxies, checkAddress)},
      {"rejoin-grace-s",
       "a player whose connection drops during a match keeps the seat this long and may come "
       "back (default 60, 0: leaves at once)",
       number(&NetSettings::rejoinGraceS)},
      {"room-clock-speed",
       "for tests: the rooms' timers (the rejoin grace period) run this many times faster than "
       "real time, as the headless clients' --speed (default 1)",
       number(&NetSettings::roomClockSpeed)},
      {"full-sync", "fsync every commit (default off)", boolean(&NetSettings::fullSync), true},
      {"fast-hashing", "smallest password-hash cost, for tests only (default off)",
       boolean(&NetSettings::fastHashing), true},
  };
  return all;
}

// Gives "max-frame-bytes" the variable ZANDORIX_MAX_FRAME_BYTES. The cast to unsigned char is
// needed because toupper is undefined for negative char values.
std::string envName(const std::string& option) {
  std::string out = "ZANDORIX_";
  for (char c : option)
    out += c == '-' ? '_' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// Null when no row has exactly this name; abbreviations are not matched.
const Option* find(const std::string& name) {
  for (const Option& o : options())
    if (name == o.name) return &o;
  return nullptr;
}

}  // namespace

// Wraps the real environment in an EnvFn. parseSettings takes its lookup as a parameter, so a
// caller can pass any other source of values.
EnvFn processEnv() {
  return [](const std::string& name) -> std::optional<std::string> {
    const char* v = std::getenv(name.c_str());
    // Only an unset variable counts as absent. One that is set but empty reaches the setter as "",
    // which a text field accepts and a number refuses.
    if (!v) return std::nullopt;
    return std::string(v);
  };
}

// Generated from the table, so a new row shows up here with its variable name and needs no other
// edit.
std::string usage() {
  std::ostringstream out;
  out << "usage: zandorix-server [--name value]...\n"
         "Every setting may also come from the environment as ZANDORIX_<NAME> (flags win).\n";
  for (const Option& o : options())
    out << "  --" << o.name << "  " << o.help << "  [" << envName(o.name) << "]\n";
  return out.str();
}

std::variant<NetSettings, SettingsError> parseSettings(const std::vector<std::string>& args,
                                                       const EnvFn& env) {
  NetSettings s;
  // Variables go first so that the arguments below can overwrite them. Each one present has to be
  // valid by itself, even when a flag would replace it later.
  for (const Option& o : options()) {
    if (auto v = env(envName(o.name))) {
      if (auto err = o.set(s, *v)) return SettingsError{envName(o.name) + ": " + *err};
    }
  }
  // Arguments apply from left to right, so a repeated flag takes its last value: "--port 1 --port
  // 2" leaves 2.
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // The true marks this as requested help, which lets the caller tell it from a mistake, though
    // both come back as SettingsError.
    if (arg == "--help" || arg == "-h") return SettingsError{usage(), true};
    if (arg.rfind("--", 0) != 0)
      return SettingsError{"unexpected argument: " + arg + "\n" + usage()};
    std::string name = arg.substr(2);
    std::optional<std::string> value;
    if (auto eq = name.find('='); eq != std::string::npos) {
      value = name.substr(eq + 1);
      name.resize(eq);
    }
    const Option* o = find(name);
    if (!o) return SettingsError{"unknown setting: --" + name + "\n" + usage()};
    // A flag without "=" means "1" and leaves the next argument alone, so it is turned off with
    // "--full-sync=off", not "--full-sync off". Any other setting takes the next argument whatever
    // it looks like, and ++i keeps the loop from reading it again as a name. The referee setting
    // is a boolean but not a flag, so it needs its value: "--referee off".
    if (!value) {
      if (o->isFlag)
        value = "1";
      else if (i + 1 < args.size())
        value = args[++i];
      else
        return SettingsError{"--" + name + " needs a value"};
    }
    if (auto err = o->set(s, *value)) return SettingsError{"--" + name + ": " + *err};
  }
  // These checks run after both sources are merged, so they judge the final values. That matters
  // for rules that join two settings, since one may come from a variable and the other from a
  // flag.
  if (s.maxFrameBytes < 16) return SettingsError{"--max-frame-bytes must be at least 16"};
  // rfind with position 0 can match only at the start, which makes it a prefix test. Empty is let
  // through because it selects the default address.
  if (!s.advertise.empty() && s.advertise.rfind("ws://", 0) != 0 &&
      s.advertise.rfind("wss://", 0) != 0)
    return SettingsError{"--advertise must start with ws:// or wss://"};
  if (!s.nodeId.empty() && !cluster::isNodeId(s.nodeId))
    return SettingsError{"--node-id must be 1 to 64 of 0-9, a-z and -"};
  if (!s.cluster.empty() && s.cluster.rfind("nats://", 0) != 0 && s.cluster.rfind("tls://", 0) != 0)
    return SettingsError{"--cluster must start with nats:// or tls://"};
  // Zero is refused here, while for many other settings it switches a limit off.
  if (s.ioThreads == 0 || s.ioThreads > 64) return SettingsError{"--io-threads must be 1 to 64"};
  if (s.backendThreads == 0 || s.backendThreads > 64)
    return SettingsError{"--backend-threads must be 1 to 64"};
  if (s.idleTimeoutS == 0) return SettingsError{"--idle-timeout-s must be at least 1"};
  if (s.rejoinGraceS > 86400) return SettingsError{"--rejoin-grace-s must be at most 86400"};
  if (s.roomClockSpeed == 0 || s.roomClockSpeed > 1000)
    return SettingsError{"--room-clock-speed must be 1 to 1000"};
  // A room whose listing does not fit one frame would be left out of the lobby.
  if (s.roomListFrameBytes < std::uint64_t(s.maxListedPropertyBytes) + 1024)
    return SettingsError{
        "--room-list-frame-bytes must be at least --max-listed-property-bytes + 1024"};
  // A burst of 0 is accepted only while the rate itself is 0, which turns the limit off.
  if (s.maxHttpPerSPerIp != 0 && s.httpBurstPerIp == 0)
    return SettingsError{
        "--http-burst-per-ip must be at least 1 while --max-http-per-s-per-ip is on"};
  return s;
}

}  // namespace zx::server::net
