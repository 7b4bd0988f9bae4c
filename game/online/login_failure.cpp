#include "game/online/login_failure.h"

namespace zx::online {

FailureKind classify(const BackendError& error) {
  const std::string& c = error.code;
  if (c == "RateLimited") return FailureKind::TryLater;
  if (c == "NetworkError" || c == "HttpError" || c == "InvalidResponse" ||
      c == "ServiceUnavailable" || c == "NoBackend")
    return FailureKind::Unreachable;
  return FailureKind::Refused;
}

std::string recoveryFailureText(const BackendError& error) {
  switch (classify(error)) {
    case FailureKind::TryLater:
      return kTryLaterText;
    case FailureKind::Unreachable:
      return kUnreachableText;
    case FailureKind::Refused:
      break;
  }
  return kNoSuchAccountText;
}

std::string resetFailureText(const BackendError& error) {
  switch (classify(error)) {
    case FailureKind::TryLater:
      return kTryLaterText;
    case FailureKind::Unreachable:
      return kUnreachableText;
    case FailureKind::Refused:
      break;
  }
  if (error.code == "InvalidPassword") return kInvalidInputText;
  if (error.code == "AccountNotFound") return kNoSuchAccountText;
  return kWrongCodeText;
}

}  // namespace zx::online
