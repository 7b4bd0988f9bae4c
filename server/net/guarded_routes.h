#pragma once
// The backend routes whose answers reveal a secret or an account: which throttle admits
// them before the backend thread sees them, and what their answer means for it.

#include <string>
#include <string_view>

#include "server/net/login_guard.h"

namespace zx::server::net {

enum class GuardedRoute { None, EmailLogin, Register, ResetPassword, RecoveryMail };

GuardedRoute guardedRoute(std::string_view path);
// What the reply status says about the attempt: a wrong guess (a wrong password or code, or
// a registration that found the e-mail taken), a success, or neither.
LoginGuard::Verdict verdictOf(GuardedRoute route, int status);
// The body's "email" string, empty when it has none.
std::string emailField(const std::string& body);

}  // namespace zx::server::net
