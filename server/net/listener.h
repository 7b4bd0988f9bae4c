#pragma once
// Accepts TCP connections, applies the per-address limit and starts an HttpSession for each.

#include <memory>
#include <string>

#include <boost/asio/ip/tcp.hpp>

#include "server/net/net_context.h"

namespace zx::server::net {

class Listener : public std::enable_shared_from_this<Listener> {
 public:
  explicit Listener(NetContext& context);
  // Binds and listens; an error message or empty.
  std::string open(const std::string& address, std::uint16_t port);
  std::uint16_t port() const;
  void start();
  void stop();

 private:
  void acceptNext();
  void onAccept(boost::system::error_code ec, boost::asio::ip::tcp::socket socket);
  void refuse(boost::asio::ip::tcp::socket socket);

  NetContext& context_;
  boost::asio::ip::tcp::acceptor acceptor_;
};

}  // namespace zx::server::net
