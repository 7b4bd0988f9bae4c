#pragma once
// Small raw clients for the tests: HTTP+JSON over one keep-alive connection, and a WebSocket
// speaking room or chat frames. Every operation has a deadline, so a broken server fails a
// test instead of hanging it.

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "protocol/chat_messages.h"
#include "protocol/room_messages.h"

namespace zx::itest {

using namespace std::chrono_literals;
constexpr auto kIoTimeout = 5s;

struct HttpResult {
  int status = 0;  // 0: no answer (connection failed or timed out)
  nlohmann::json body;
  std::string raw;
};

class HttpClient {
 public:
  explicit HttpClient(std::uint16_t port);
  // Connects from `localAddress` (any 127.x address stands for another client address).
  HttpClient(std::uint16_t port, const std::string& localAddress);
  ~HttpClient();
  HttpResult post(const std::string& path, const nlohmann::json& body,
                  const std::string& ticket = "");
  HttpResult request(const std::string& method, const std::string& path, const std::string& body,
                     const std::string& authorization = "");

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Writes `bytes` as they are on a fresh connection and reads until the server closes it or
// `limit` passes: everything the server sent. Write errors (the server may close before it
// read everything) end the writing, not the reading.
std::string rawHttpExchange(std::uint16_t port, const std::string& bytes,
                            std::chrono::milliseconds limit = kIoTimeout);
// The status of the first HTTP response in `raw`, 0 when there is none.
int statusOf(const std::string& raw);

// Closing information once a WebSocket has ended.
struct WsClosed {
  bool closed = false;
  int code = 0;  // WebSocket close code, 0 when the TCP connection just ended
  std::string reason;
};

class WsClient {
 public:
  WsClient();
  ~WsClient();
  bool connect(std::uint16_t port, const std::string& path);
  bool sendBytes(const std::vector<std::uint8_t>& bytes);
  bool sendText(const std::string& text);
  bool send(const protocol::room::ClientMessage& message);
  // Several room messages in one WebSocket message, as a client's one send.
  bool sendTogether(const std::vector<protocol::room::ClientMessage>& messages);
  bool send(const protocol::chat::ClientMessage& message);
  // Next decoded frame of the room/chat service, or nullopt (time-out, closed, undecodable).
  std::optional<protocol::room::ServerMessage> nextRoom(
      std::chrono::milliseconds limit = kIoTimeout);
  std::optional<protocol::chat::ServerMessage> nextChat(
      std::chrono::milliseconds limit = kIoTimeout);
  // Skips frames until one of type T arrives.
  template <class T>
  std::optional<T> waitRoom(std::chrono::milliseconds limit = kIoTimeout) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (auto m = nextRoom(remaining(deadline)))
      if (auto* t = std::get_if<T>(&*m)) return *t;
    return std::nullopt;
  }
  template <class T>
  std::optional<T> waitChat(std::chrono::milliseconds limit = kIoTimeout) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (auto m = nextChat(remaining(deadline)))
      if (auto* t = std::get_if<T>(&*m)) return *t;
    return std::nullopt;
  }
  // Reads until the server closes; what it said then.
  WsClosed waitClosed(std::chrono::milliseconds limit = kIoTimeout);
  // Drops the TCP connection at once (RST), like a killed process.
  void abort();
  const WsClosed& closedInfo() const { return closed_; }
  // When the server's pings arrived (seen while reading; answered automatically).
  const std::vector<std::chrono::steady_clock::time_point>& pings() const { return pings_; }

 private:
  static std::chrono::milliseconds remaining(std::chrono::steady_clock::time_point deadline);
  bool readMessage(std::chrono::milliseconds limit, std::vector<std::uint8_t>& out);
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::deque<protocol::room::ServerMessage> roomQueue_;
  std::deque<protocol::chat::ServerMessage> chatQueue_;
  WsClosed closed_;
  std::vector<std::chrono::steady_clock::time_point> pings_;
};

// A logged-in player: id, ticket and a realtime token.
struct Player {
  std::string playerId;
  std::string ticket;
  std::string token;
};
constexpr const char* kAppId = "zandorix";
std::optional<Player> loginPlayer(std::uint16_t port, const std::string& customId);
// A room client that has sent Connect and got Connected.
std::unique_ptr<WsClient> connectRoom(std::uint16_t port, const Player& player);
std::unique_ptr<WsClient> connectChat(std::uint16_t port, const Player& player);
protocol::room::Connect roomConnect(const Player& player);

}  // namespace zx::itest
