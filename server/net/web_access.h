#pragma once
// Which browser pages may use the services, and who the client behind a proxy is.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zx::server::net {

// True for "scheme://host[:port]" with scheme http or https and nothing after.
bool isOrigin(std::string_view text);
// An IP address in the form the listener names peers in, or none when `text` is not one.
std::optional<std::string> canonicalAddress(std::string_view text);

// Pages of the server's own origin, and of the listed ones, may use the services; requests
// without an Origin (the window client, tools) are not a browser page's and pass.
class OriginPolicy {
 public:
  explicit OriginPolicy(const std::vector<std::string>& allowed);
  // `origin`: the request's Origin header (empty when none); `host`: its Host header.
  bool admits(std::string_view origin, std::string_view host) const;
  // An admitted page of another origin: its replies carry CORS headers naming it.
  bool isCrossOrigin(std::string_view origin, std::string_view host) const;

 private:
  std::vector<std::string> allowed_;  // lower case
  bool any_ = false;
};

class ProxyTrust {
 public:
  explicit ProxyTrust(const std::vector<std::string>& proxies);
  bool trusts(std::string_view peer) const;
  // The peer, or behind trusted proxies the right-most X-Forwarded-For entry that is not one
  // of them; a malformed entry stops the walk at the nearest proxy.
  std::string clientAddress(const std::string& peer, std::string_view forwardedFor) const;

 private:
  std::vector<std::string> proxies_;  // canonical
};

}  // namespace zx::server::net
