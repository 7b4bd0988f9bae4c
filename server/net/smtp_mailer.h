#pragma once
// Recovery mail through an SMTP server (plain SMTP, no TLS or authentication: meant for a
// relay on the same host or network). send() queues the message and returns at once; a
// background thread delivers it, with a deadline per step, and logs failures.

#include <cstdint>
#include <memory>
#include <string>

#include "server/core/mailer.h"

namespace zx::server::net {

class SmtpMailer final : public Mailer {
 public:
  SmtpMailer(std::string host, std::uint16_t port, std::string from);
  ~SmtpMailer() override;
  bool send(const MailMessage& message) override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace zx::server::net
