/*
 * Answers two questions about a request from its header text and peer address: whether its Origin
 * may use the services, and which address counts as the client. Both sides of each comparison are
 * first brought to one form, origins by lower-casing and addresses by parsing and reprinting, so
 * plain string equality decides. The two policy classes fill their lists in the constructor and
 * only read them afterwards.
 */
#include <utility>  // before asio: Boost 1.74 with g++ 12 in C++20 needs std::exchange declared

#include "server/net/web_access.h"

#include <algorithm>
#include <cctype>

#include <boost/asio/ip/address.hpp>

namespace zx::server::net {

namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// "host[:port]" of an origin.
std::string_view authorityOf(std::string_view origin) {
  const auto at = origin.find("://");
  return at == std::string_view::npos ? std::string_view{} : origin.substr(at + 3);
}

}  // namespace

bool isOrigin(std::string_view text) {
  const std::string o = lower(text);
  const std::string_view rest = authorityOf(o);
  if (!(o.starts_with("http://") || o.starts_with("https://")) || rest.empty()) return false;
  return std::all_of(rest.begin(), rest.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == ':' ||
           c == '[' || c == ']';
  });
}

std::optional<std::string> canonicalAddress(std::string_view text) {
  boost::system::error_code ec;
  auto address = boost::asio::ip::make_address(std::string(text), ec);
  if (ec) return std::nullopt;
  if (address.is_v6() && address.to_v6().is_v4_mapped())
    address = boost::asio::ip::make_address_v4(boost::asio::ip::v4_mapped, address.to_v6());
  return address.to_string();
}

OriginPolicy::OriginPolicy(const std::vector<std::string>& allowed) {
  for (const std::string& o : allowed) {
    if (o == "*") any_ = true;
    allowed_.push_back(lower(o));
  }
}

bool OriginPolicy::admits(std::string_view origin, std::string_view host) const {
  if (origin.empty() || any_) return true;
  const std::string o = lower(origin);
  // The scheme is not compared. Without the empty check, an origin lacking "://", such as "null",
  // would match a missing Host.
  if (!host.empty() && authorityOf(o) == lower(host)) return true;
  return std::find(allowed_.begin(), allowed_.end(), o) != allowed_.end();
}

bool OriginPolicy::isCrossOrigin(std::string_view origin, std::string_view host) const {
  return !origin.empty() && authorityOf(lower(origin)) != lower(host) && admits(origin, host);
}

ProxyTrust::ProxyTrust(const std::vector<std::string>& proxies) {
  // Entries that do not parse as an address, host names included, are skipped silently.
  for (const std::string& p : proxies)
    if (auto c = canonicalAddress(p)) proxies_.push_back(*c);
}

bool ProxyTrust::trusts(std::string_view peer) const {
  if (proxies_.empty()) return false;
  const auto c = canonicalAddress(peer);
  return c && std::find(proxies_.begin(), proxies_.end(), *c) != proxies_.end();
}

std::string ProxyTrust::clientAddress(const std::string& peer,
                                      std::string_view forwardedFor) const {
  if (!trusts(peer)) return peer;
  std::string nearest = peer;
  while (!forwardedFor.empty()) {
    const auto comma = forwardedFor.rfind(',');
    const std::string_view entry =
        trimmed(comma == std::string_view::npos ? forwardedFor : forwardedFor.substr(comma + 1));
    forwardedFor =
        comma == std::string_view::npos ? std::string_view{} : forwardedFor.substr(0, comma);
    const auto address = canonicalAddress(entry);
    if (!address) return nearest;
    if (!trusts(*address)) return *address;
    nearest = *address;
  }
  // Every entry was a trusted proxy, so the left-most one is the answer, or the peer if the header
  // was empty.
  return nearest;
}

}  // namespace zx::server::net
