/*
 * Sorts resolved addresses into public ones and the rest by comparing them with fixed network
 * ranges. IPv4 is matched against a list of prefixes, IPv6 mostly by asio's own predicates.
 */
#include "engine/sdl/public_address.h"

#include <cstdint>

namespace zx::sdl {

namespace {

// A prefix matches when the top `bits` bits agree: 0xAC1F0001 under the 12-bit mask 0xFFF00000
// gives 0xAC100000, so it is private.
bool isPublicV4(const boost::asio::ip::address_v4& a) {
  const std::uint32_t v = a.to_uint();
  auto in = [v](std::uint32_t net, int bits) {
    // Shifting a 32-bit value by 32 is undefined, hence the separate case for 0.
    const std::uint32_t mask = bits == 0 ? 0 : ~std::uint32_t{0} << (32 - bits);
    return (v & mask) == net;
  };
  return !(in(0x00000000, 8) ||   // this network
           in(0x0A000000, 8) ||   // private
           in(0x64400000, 10) ||  // shared address space (carrier-grade NAT)
           in(0x7F000000, 8) ||   // loopback
           in(0xA9FE0000, 16) ||  // link-local
           in(0xAC100000, 12) ||  // private
           in(0xC0A80000, 16) ||  // private
           in(0xE0000000, 4) ||   // multicast
           in(0xF0000000, 4));    // reserved, broadcast included
}

bool isPublicV6(const boost::asio::ip::address_v6& a) {
  // Unwrapped first, since the IPv6 tests below would not recognise a private IPv4 address inside.
  if (a.is_v4_mapped())
    return isPublicV4(boost::asio::ip::make_address_v4(boost::asio::ip::v4_mapped, a));
  const auto bytes = a.to_bytes();
  // Ignoring the lowest bit makes both 0xFC and 0xFD match.
  const bool uniqueLocal = (bytes[0] & 0xFE) == 0xFC;
  return !(a.is_unspecified() || a.is_loopback() || a.is_link_local() || a.is_site_local() ||
           a.is_multicast() || uniqueLocal);
}

}  // namespace

bool isPublicAddress(const boost::asio::ip::address& address) {
  return address.is_v4() ? isPublicV4(address.to_v4()) : isPublicV6(address.to_v6());
}

}  // namespace zx::sdl
