#pragma once
// How the login screens tell backend failures apart. The backend's error codes are read only
// here, so a change in how the server answers touches one file.

#include <string>

#include "platform/backend.h"

namespace zx::online {

enum class FailureKind {
  Refused,      // the backend answered and said no: wrong credentials, unknown account, bad input
  TryLater,     // the backend asks to wait (too many attempts)
  Unreachable,  // no usable answer: network down, server stopped or failing, garbled reply
};

FailureKind classify(const BackendError& error);

// The texts the login forms show.
inline constexpr const char* kInvalidInputText = "Invalid input specified";
inline constexpr const char* kRecoveryMailSentText = "Email sent to your address. Check your inbox";
inline constexpr const char* kNoSuchAccountText = "Account with specified email doesn't exist";
inline constexpr const char* kInvalidCredentialsText = "Invalid e-mail or password";
inline constexpr const char* kTryLaterText =
    "Too many attempts. Please wait a moment and try again";
inline constexpr const char* kUnreachableText = "Cannot reach the server. Please try again";
inline constexpr const char* kPasswordChangedText = "Password changed. You can log in now";
inline constexpr const char* kWrongCodeText = "The code is wrong or has expired";

// The reset form's text after the recovery mail request failed.
std::string recoveryFailureText(const BackendError& error);
// The code form's text after the password reset failed.
std::string resetFailureText(const BackendError& error);

}  // namespace zx::online
