/*
 * Sorts backend error codes into three kinds and picks the text a form shows. Both text functions
 * first ask for the wording shared by rate limits and outages, and only a refusal reaches their
 * own messages. That way a network failure is never reported as a missing account or a wrong code.
 */
#include "game/online/login_failure.h"

namespace zx::online {

FailureKind classify(const BackendError& error) {
  const std::string& c = error.code;
  if (c == "RateLimited") return FailureKind::TryLater;
  if (c == "NetworkError" || c == "HttpError" || c == "InvalidResponse" ||
      c == "ServiceUnavailable" || c == "NoBackend")
    return FailureKind::Unreachable;
  // A code not listed above counts as a refusal, so a new outage code has to be added to the list.
  return FailureKind::Refused;
}

namespace {
// The text for a failure that says nothing about the account; nothing for a refusal.
const char* textWhenNotRefused(const BackendError& error) {
  switch (classify(error)) {
    case FailureKind::TryLater:
      return kTryLaterText;
    case FailureKind::Unreachable:
      return kUnreachableText;
    case FailureKind::Refused:
      break;
  }
  // Null tells the caller to choose its own text for the refusal.
  return nullptr;
}
}  // namespace

std::string recoveryFailureText(const BackendError& error) {
  if (const char* text = textWhenNotRefused(error)) return text;
  return kNoSuchAccountText;
}

std::string resetFailureText(const BackendError& error) {
  if (const char* text = textWhenNotRefused(error)) return text;
  if (error.code == "InvalidPassword") return kInvalidInputText;
  if (error.code == "AccountNotFound") return kNoSuchAccountText;
  return kWrongCodeText;
}

}  // namespace zx::online
