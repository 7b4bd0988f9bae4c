#pragma once
// What a real zandorix-server tells a player about their coins and matches, asked over its
// HTTP backend as any client asks: the balance, and the record of the newest refereed match.
// Each question is answered once through the future (nullopt: no answer, or a refusal), on
// the network thread, so the simulator's phones keep running while it waits.

#include <cstdint>
#include <future>
#include <memory>
#include <optional>
#include <string>

namespace zx::services {
class HttpBackendTransport;
}

namespace zx::sim {

class ServerBooks {
 public:
  // `serverUrl` as the phones use it ("ws://HOST:PORT"); false from valid() when unreadable.
  explicit ServerBooks(const std::string& serverUrl);
  ~ServerBooks();
  bool valid() const { return transport_ != nullptr; }

  // The "Coins" of the player logged in with `ticket`.
  std::future<std::optional<std::int64_t>> balance(const std::string& ticket);
  // The newest of that player's match records (JSON text, docs/fair-play.md); an empty text
  // when the player has none.
  std::future<std::optional<std::string>> newestRecord(const std::string& ticket);

 private:
  std::shared_ptr<services::HttpBackendTransport> transport_;
};

}  // namespace zx::sim
