#pragma once
// The server address as the apps take it: "ws://host:port" or "http://host:port", optionally
// with a path prefix. Only plain-text schemes: the server listens on loopback or behind a
// TLS-terminating proxy.

#include <optional>
#include <string>
#include <string_view>

namespace zx::services {

struct ServerAddress {
  std::string host;
  std::string port;
  std::string pathPrefix;  // "" or "/something", without a trailing slash
};

// nullopt when the text is not ws://, http:// with a host (port defaults to 80).
std::optional<ServerAddress> parseServerUrl(std::string_view url);

}  // namespace zx::services
