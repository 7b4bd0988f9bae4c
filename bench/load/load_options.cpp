/*
 * Turns the command line of the load generator into a checked LoadOptions, or into a text to show
 * instead. parseLoadOptions walks the arguments once, hands the server URL to parseServer, and
 * checks ranges only after the last argument, so options may come in any order. Both return a
 * variant whose string alternative carries an error or the usage text. parseServer admits a host
 * only if isLoopback does, which keeps the load on the local machine. tableKey is separate from
 * parsing and builds the matchmaking key that the load clients join by.
 */
#include <utility>  // before asio: Boost 1.74 with g++ 12 in C++20 needs std::exchange declared

#include "bench/load/load_options.h"

#include <boost/asio/ip/address.hpp>

#include "rules/offered_tables.h"

namespace zx::load {

std::string loadUsage() {
  return "usage: zandorix-load --server ws://HOST:PORT --clients N --room-size 4 --rate R "
         "--duration S\n"
         "                     [--threads T] [--id-prefix P] [--app-id A] [--busy-poll]\n"
         "                     [--poll-us US]\n"
         "                     [--timing burst|spread] [--server-pid PID]\n"
         "                     [--step [--step-start N] [--step-factor F] [--step-p99-ms MS]]\n"
         "       zandorix-load --server ws://HOST:PORT --clients N --random-join [--tables 2,4]\n"
         "HOST must be a loopback address (127.0.0.0/8 or ::1). Prints one JSON line.\n"
         "--poll-us: each thread wakes this often (default 500 µs) to send what fell due and\n"
         "  read what arrived; 0: it sleeps until its next send and is woken by every arrival.\n"
         "--random-join: every client looks for a table the way the game does (a random join on\n"
         "  the table's key, else a room of its own) instead of joining rooms by name; client i\n"
         "  wants a table of the i-th of --tables seats (cycling). Reports the request-to-joined\n"
         "  latency, rooms full and partial, anyone seated twice or at another key, and the\n"
         "  server's /health threads once everyone is seated (server_threads: how rooms and\n"
         "  connections spread over its network threads).\n";
}

// Mode and stake are fixed to the first entry of their tables, so keys differ by seat count alone.
// 4 selects the second matchmaking kind and any other number the first, which is why the option
// check admits only 2 and 4.
std::string tableKey(std::uint32_t seats) {
  return rules::matchmakingKey(rules::kRuleModes[0].name,
                               rules::kMatchmakingKinds[seats == 4 ? 1 : 0],
                               rules::kTableStakes[0]);
}

bool isLoopback(const std::string& host) {
  if (host == "localhost") return true;
  boost::system::error_code ec;
  // The overload with an error code doesn't throw; a host name other than "localhost" fails to
  // parse here and counts as not loopback, since no lookup is made.
  auto address = boost::asio::ip::make_address(host, ec);
  return !ec && address.is_loopback();
}

namespace {

// Takes the options gathered so far by value and returns them with host and port replaced, so
// settings parsed earlier survive.
std::variant<LoadOptions, std::string> parseServer(LoadOptions o, const std::string& url) {
  const std::string scheme = "ws://";
  if (url.rfind(scheme, 0) != 0) return "--server must look like ws://HOST:PORT";
  std::string rest = url.substr(scheme.size());
  if (auto slash = rest.find('/'); slash != std::string::npos) rest.resize(slash);
  std::string host, port;
  // An IPv6 address has colons of its own, so the brackets mark where it ends: "[::1]:7400" gives
  // host "::1" and port "7400".
  if (!rest.empty() && rest[0] == '[') {
    auto close = rest.find(']');
    if (close == std::string::npos) return "bad IPv6 address in --server";
    host = rest.substr(1, close - 1);
    if (close + 1 < rest.size() && rest[close + 1] == ':') port = rest.substr(close + 2);
  } else {
    // Without a colon, rfind gives npos and substr takes the whole text as host. An unbracketed
    // "::1" is split into ":" and "1", and the loopback check then refuses it.
    auto colon = rest.rfind(':');
    host = rest.substr(0, colon);
    if (colon != std::string::npos) port = rest.substr(colon + 1);
  }
  if (!isLoopback(host))
    return "refusing " + host + ": zandorix-load only targets loopback addresses";
  // The load worker passes the host to make_address, which reads only literal addresses, so the
  // name is replaced here.
  o.host = host == "localhost" ? "127.0.0.1" : host;
  // With no port in the URL, the one already in the options stays.
  if (!port.empty()) {
    try {
      unsigned long p = std::stoul(port);
      // Checked before narrowing to 16 bits: 70000 would otherwise wrap to 4464.
      if (p == 0 || p > 65535) return "bad port in --server";
      o.port = static_cast<std::uint16_t>(p);
    } catch (...) {
      return "bad port in --server";
    }
  }
  return o;
}

}  // namespace

std::variant<LoadOptions, std::string> parseLoadOptions(const std::vector<std::string>& args) {
  LoadOptions o;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& name = args[i];
    if (name == "--help" || name == "-h") return loadUsage();
    if (name == "--busy-poll" || name == "--step") {
      (name == "--step" ? o.step : o.busyPoll) = true;
      continue;
    }
    if (name == "--random-join") {
      o.randomJoin = true;
      continue;
    }
    // The names handled above are flags; from here on an option consumes the next argument too.
    if (i + 1 >= args.size()) return name + " needs a value\n" + loadUsage();
    const std::string value = args[++i];
    try {
      if (name == "--server") {
        auto parsed = parseServer(o, value);
        if (auto* e = std::get_if<std::string>(&parsed)) return *e;
        o = std::get<LoadOptions>(parsed);
      } else if (name == "--clients")
        o.clients = static_cast<std::uint32_t>(std::stoul(value));
      else if (name == "--room-size")
        o.roomSize = static_cast<std::uint32_t>(std::stoul(value));
      else if (name == "--rate")
        o.rate = std::stod(value);
      else if (name == "--duration")
        o.duration = std::stod(value);
      else if (name == "--poll-us")
        o.pollUs = static_cast<std::uint32_t>(std::stoul(value));
      else if (name == "--threads")
        o.threads = static_cast<std::uint32_t>(std::stoul(value));
      else if (name == "--id-prefix")
        o.idPrefix = value;
      else if (name == "--app-id")
        o.appId = value;
      else if (name == "--tables") {
        // The given list replaces the default. The bound is <= so that an empty last item is still
        // parsed: "2,4" yields 2 and 4, while "2," reaches stoul with an empty string, which
        // throws and is reported as a bad value.
        o.tables.clear();
        for (std::size_t at = 0; at <= value.size();) {
          std::size_t comma = value.find(',', at);
          if (comma == std::string::npos) comma = value.size();
          o.tables.push_back(static_cast<std::uint32_t>(std::stoul(value.substr(at, comma - at))));
          at = comma + 1;
        }
      } else if (name == "--timing") {
        if (value != "burst" && value != "spread") return "--timing must be burst or spread";
        o.timing = value == "burst" ? LoadOptions::Timing::Burst : LoadOptions::Timing::Spread;
      } else if (name == "--step-start")
        o.stepStart = static_cast<std::uint32_t>(std::stoul(value));
      else if (name == "--step-factor")
        o.stepFactor = std::stod(value);
      else if (name == "--step-p99-ms")
        o.stepP99Ms = std::stod(value);
      else if (name == "--server-pid")
        o.serverPid = std::stoi(value);
      else
        return "unknown option " + name + "\n" + loadUsage();
    } catch (...) {
      // stoul, stod and stoi throw on text that isn't a number and on values out of their range.
      return "bad value for " + name + ": " + value;
    }
  }
  if (o.clients == 0 || o.clients > 100000) return "--clients must be 1 to 100000";
  if (o.roomSize < 1 || o.roomSize > 16) return "--room-size must be 1 to 16";
  // Written as a negated range because stod accepts "nan", for which each comparison is false.
  // Zero must be refused since the worker divides by the rate to get its send period.
  if (!(o.rate > 0 && o.rate <= 1000)) return "--rate must be above 0 and at most 1000";
  if (!(o.duration > 0 && o.duration <= 600)) return "--duration must be above 0 and at most 600";
  if (o.threads > 64) return "--threads must be at most 64";
  if (o.pollUs > 100'000) return "--poll-us must be at most 100000";
  if (o.tables.empty()) return "--tables needs at least one seat count";
  for (auto seats : o.tables)
    if (seats != 2 && seats != 4)
      return "--tables takes the seat counts of the offered tables, 2 and 4";
  if (!(o.stepFactor > 1 && o.stepFactor <= 4)) return "--step-factor must be above 1, at most 4";
  // Compares two options, so it needs the final client count; 0 passes and keeps its meaning of an
  // eighth of the clients.
  if (o.stepStart > o.clients) return "--step-start must be at most --clients";
  if (!(o.stepP99Ms >= 0)) return "--step-p99-ms must be 0 (no bound) or above";
  return o;
}

}  // namespace zx::load
