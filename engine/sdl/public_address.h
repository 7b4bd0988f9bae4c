#pragma once
// Whether a resolved address lies on the public internet. Picture addresses come from other
// players' profiles: fetched blindly, they would let a stranger make this device knock on its
// own loopback services or its local network.

#include <utility>  // before asio: Boost 1.74 with g++ 12 in C++20 needs std::exchange declared

#include <boost/asio/ip/address.hpp>

namespace zx::sdl {

// False for unspecified, loopback, private (RFC 1918, shared 100.64/10, unique local fc00::/7),
// link-local, site-local, multicast, broadcast and reserved addresses; an IPv4-mapped IPv6
// address is judged by its IPv4 address.
bool isPublicAddress(const boost::asio::ip::address& address);

}  // namespace zx::sdl
