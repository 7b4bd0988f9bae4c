// zandorix-server: rooms, chat and backend on one port. Settings: --help.
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include "server/net/server.h"
#include "server/net/settings.h"

int main(int argc, char** argv) {
  using namespace zx::server::net;
  // SQLite creates the database, -wal and -shm with the process umask; they hold e-mails and
  // password hashes, so nothing the server writes may be readable by other local users, even
  // in a data folder made beforehand with looser modes.
  ::umask(077);
  std::vector<std::string> args(argv + 1, argv + argc);
  auto parsed = parseSettings(args, processEnv());
  if (auto* e = std::get_if<SettingsError>(&parsed)) {
    std::fprintf(e->help ? stdout : stderr, "%s\n", e->message.c_str());
    return e->help ? 0 : 2;
  }
  const NetSettings& settings = std::get<NetSettings>(parsed);
  // Standard output is left to --help; logs are diagnostics.
  spdlog::set_default_logger(spdlog::stderr_color_mt("zandorix-server"));
  spdlog::set_pattern("%Y-%m-%dT%H:%M:%S.%eZ %l %v", spdlog::pattern_time_type::utc);
  spdlog::set_level(spdlog::level::from_str(settings.logLevel));
  spdlog::flush_on(spdlog::level::info);

  auto created = Server::create(settings);
  if (auto* err = std::get_if<std::string>(&created)) {
    spdlog::critical("event=start_failed reason=\"{}\"", *err);
    return 1;
  }
  return std::get<0>(created)->run();
}
