#pragma once
// GETs of whole small resources over HTTP or HTTPS (OpenSSL, peer and host name verified) on a
// background thread of the fetcher's own: the picture download's transport. Every fetch is
// bounded: one deadline for the whole exchange (redirects included), a cap on the body, and a
// few redirects at most.

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace zx::sdl {

struct FetchLimits {
  std::size_t maxBytes = 2u << 20;
  std::chrono::milliseconds timeout{10'000};
  int maxRedirects = 3;
  // Off: a name that resolves only to loopback, private, link-local or multicast addresses is
  // not fetched (public_address.h). On for tests and development against a local server.
  bool allowPrivateAddresses = false;
};

struct FetchResult {
  int status = 0;     // the last HTTP status; 0 when none came
  std::string body;   // only with status 200
  std::string error;  // empty on success
};

struct WebAddress {
  bool tls = false;
  std::string host, port, target;  // target: path and query, "/" at least
};
// http:// and https:// addresses with a host; nothing for any other form (no user info).
std::optional<WebAddress> parseWebAddress(std::string_view url);
// A Location header against the address it came from: absolute, or a path on the same host.
std::optional<WebAddress> resolveRedirect(const WebAddress& from, std::string_view location);

class HttpFetcher {
 public:
  explicit HttpFetcher(FetchLimits limits = {});
  ~HttpFetcher();  // cancels what is under way; their callbacks do not run
  HttpFetcher(const HttpFetcher&) = delete;
  HttpFetcher& operator=(const HttpFetcher&) = delete;

  // `done` runs once on the fetcher's thread (not when the fetcher is destroyed first).
  void fetch(const std::string& url, std::function<void(FetchResult)> done);

  struct Impl;

 private:
  std::shared_ptr<Impl> impl_;
};

}  // namespace zx::sdl
