#pragma once
// Accepts TCP connections, applies the per-address limit and starts an HttpSession for each,
// spreading them over the network threads in turn. When accepting fails (out of descriptors:
// the connection stays in the backlog and fails again at once), it waits before trying again
// and logs at most once a second.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>

#include "server/net/net_context.h"

namespace zx::server::net {

class Listener : public std::enable_shared_from_this<Listener> {
 public:
  // `admin`: the sessions serve GET /health only.
  Listener(NetContext& context, boost::asio::io_context& ioc, bool admin = false);
  // Binds and listens; an error message or empty.
  std::string open(const std::string& address, std::uint16_t port);
  std::uint16_t port() const;
  void start();
  void stop();

 private:
  void acceptNext();
  void onAccept(boost::system::error_code ec, boost::asio::ip::tcp::socket socket,
                NetThread& thread);
  void admit(boost::asio::ip::tcp::socket socket, const std::string& address, NetThread& thread);
  void refuse(boost::asio::ip::tcp::socket socket);
  void retryLater(boost::system::error_code ec);

  NetContext& context_;
  const bool admin_;
  boost::asio::ip::tcp::acceptor acceptor_;
  std::size_t next_ = 0;
  boost::asio::steady_timer retry_;
  std::chrono::steady_clock::time_point lastFailureLog_{};
  std::uint64_t failuresSinceLog_ = 0;
};

}  // namespace zx::server::net
