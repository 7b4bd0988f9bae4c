#pragma once
// HTTP routing of the backend: path + Authorization header + JSON body in, status + JSON body
// out. Every route is POST; the net layer answers other methods itself (405).

#include <string>
#include <string_view>

#include "server/core/backend_service.h"

namespace zx::server {

struct HttpReply {
  int status = 200;
  std::string body;  // JSON
};

// `authorization` is the raw header value ("Bearer <ticket>"; empty when absent).
HttpReply routeBackend(BackendService& backend, std::string_view path,
                       std::string_view authorization, std::string_view body);
bool isBackendRoute(std::string_view path);
// Routes whose handling reads and writes only the store and the constant settings, none of the
// service's own state: they may run on several threads at once when the store allows it.
bool isStoreOnlyRoute(std::string_view path);
// The credential of "Bearer <credential>" (scheme case-insensitive, spaces trimmed), empty
// otherwise.
std::string_view bearerTicket(std::string_view header);

}  // namespace zx::server
