/*
 * Recognises the backend routes that the login and recovery throttles watch, and turns a reply's
 * status and a request's body into what those throttles need.
 */
#include "server/net/guarded_routes.h"

#include <nlohmann/json.hpp>

#include "protocol/backend_messages.h"

namespace zx::server::net {

namespace bk = protocol::backend;

GuardedRoute guardedRoute(std::string_view path) {
  if (path == bk::LoginWithEmailRequest::kPath) return GuardedRoute::EmailLogin;
  if (path == bk::RegisterRequest::kPath) return GuardedRoute::Register;
  if (path == bk::ResetPasswordRequest::kPath) return GuardedRoute::ResetPassword;
  if (path == bk::SendRecoveryEmailRequest::kPath) return GuardedRoute::RecoveryMail;
  return GuardedRoute::None;
}

// A 409 is a wrong guess on Register but NotAGuess on ResetPassword; a 503 is NotAGuess on both.
LoginGuard::Verdict verdictOf(GuardedRoute route, int status) {
  using V = LoginGuard::Verdict;
  if (status == 200) return V::Succeeded;
  const int wrongGuess = route == GuardedRoute::Register ? 409 : 401;
  return status == wrongGuess ? V::Failed : V::NotAGuess;
}

std::string emailField(const std::string& body) {
  // With exceptions off, malformed JSON gives a discarded value, which fails is_object() and so
  // yields the empty string.
  const auto json = nlohmann::json::parse(body, nullptr, false);
  if (json.is_object() && json.contains("email") && json["email"].is_string()) return json["email"];
  return {};
}

}  // namespace zx::server::net
