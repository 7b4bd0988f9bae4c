#pragma once
// zandorix-server: one port for the backend (HTTP + JSON), the room service and the chat
// service (WebSocket, binary frames), over the core and the SQLite store.
//
// Threads: the network thread runs every socket, the room service and the chat hub (the
// core is single-threaded; one thread keeps a relayed event free of locks and hand-offs);
// the backend thread runs BackendService (hashing and commits); SMTP has its own thread.
// Shutdown (SIGTERM, SIGINT): stop accepting, close every session with a reason, let the
// backend finish what it holds, close the store.

#include <memory>
#include <string>
#include <variant>

#include "server/net/settings.h"

namespace zx::server::net {

class Server {
 public:
  // Prepares everything (data folder, secret, store, listening socket) without serving yet.
  static std::variant<std::unique_ptr<Server>, std::string> create(NetSettings settings);
  ~Server();
  // Serves until SIGTERM or SIGINT; the exit code.
  int run();
  std::uint16_t port() const;

 private:
  struct Impl;
  explicit Server(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// Raises the open-file limit to its hard maximum; the new soft limit.
unsigned long raiseOpenFileLimit();

}  // namespace zx::server::net
