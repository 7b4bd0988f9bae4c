/*
 * Tests whether a TCP port accepts a connection within a time limit. Each check() creates a Probe
 * and posts it to the network thread, where a timer races against resolving and connecting.
 * Whichever ends first calls finish(), which tears down the rest and posts the answer through the
 * device link. Pending handlers hold the probe by shared_ptr, so it can outlive the
 * ServerReachability that started it.
 */
#include "services/server_reachability.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <chrono>

namespace zx::services {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

namespace {

// One probe: resolve, connect, or time out; answers exactly once.
struct Probe : std::enable_shared_from_this<Probe> {
  Probe(asio::io_context& io, std::shared_ptr<DeviceLink> link, std::function<void(bool)> done)
      : resolver(io), socket(io), timer(io), link(std::move(link)), done(std::move(done)) {}

  void start(const ServerAddress& address, double seconds) {
    auto self = shared_from_this();
    // One limit covers resolving and connecting together: with 3 seconds, a lookup that takes 2
    // leaves 1 for the connection.
    timer.expires_after(std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(seconds)));
    timer.async_wait([self](const boost::system::error_code& ec) {
      // Cancelling the timer also runs this handler, but with an error set, so only a real expiry
      // counts as unreachable.
      if (!ec) self->finish(false);
    });
    resolver.async_resolve(
        address.host, address.port,
        [self](const boost::system::error_code& ec, const tcp::resolver::results_type& results) {
          if (ec) return self->finish(false);
          // Tries the resolved endpoints in turn until one accepts, so a single working address is
          // enough.
          asio::async_connect(self->socket, results,
                              [self](const boost::system::error_code& ec, const tcp::endpoint&) {
                                self->finish(!ec);
                              });
        });
  }

  void finish(bool reachable) {
    // Cancelled operations still run their handlers, and these land here again; the flag turns
    // them away, which also keeps the moved-out done from being posted twice.
    if (answered) return;
    answered = true;
    boost::system::error_code ignored;
    timer.cancel();
    resolver.cancel();
    socket.close(ignored);
    link->post([done = std::move(done), reachable] { done(reachable); });
  }

  tcp::resolver resolver;
  tcp::socket socket;
  asio::steady_timer timer;
  std::shared_ptr<DeviceLink> link;
  std::function<void(bool)> done;
  bool answered = false;
};

}  // namespace

ServerReachability::ServerReachability(Device& device, ServerAddress address, double timeoutSeconds)
    : io_(IoThread::shared()),
      link_(DeviceLink::create(device)),
      address_(std::move(address)),
      timeoutSeconds_(timeoutSeconds) {}

ServerReachability::~ServerReachability() { link_->detach(); }

void ServerReachability::check(std::function<void(bool reachable)> done) {
  auto probe = std::make_shared<Probe>(io_->context(), link_, std::move(done));
  // Copies the address and limit instead of capturing this, since the object may be destroyed
  // before the network thread gets to it.
  asio::post(io_->context(), [probe, address = address_, seconds = timeoutSeconds_] {
    probe->start(address, seconds);
  });
}

}  // namespace zx::services
