/*
 * Splits a plain-text server URL from the outside in: the scheme is cut off first, then the path
 * at the first slash, then the port at the last colon.
 */
#include "services/url.h"

namespace zx::services {

std::optional<ServerAddress> parseServerUrl(std::string_view url) {
  std::string_view rest;
  for (std::string_view scheme : {"ws://", "http://"})
    if (url.substr(0, scheme.size()) == scheme) rest = url.substr(scheme.size());
  if (rest.empty()) return std::nullopt;
  ServerAddress out;
  auto slash = rest.find('/');
  std::string_view authority = rest.substr(0, slash);
  if (slash != std::string_view::npos) {
    std::string_view path = rest.substr(slash);
    while (!path.empty() && path.back() == '/') path.remove_suffix(1);
    out.pathPrefix = std::string(path);
  }
  auto colon = authority.rfind(':');
  if (colon == std::string_view::npos) {
    out.host = std::string(authority);
    out.port = "80";
  } else {
    out.host = std::string(authority.substr(0, colon));
    out.port = std::string(authority.substr(colon + 1));
  }
  if (out.host.empty() || out.port.empty()) return std::nullopt;
  for (char c : out.port)
    if (c < '0' || c > '9') return std::nullopt;
  return out;
}

}  // namespace zx::services
