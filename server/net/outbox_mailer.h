#pragma once
// Recovery mail without an SMTP server: one file per message in DIR/outbox/ (mode 0600,
// written atomically), in RFC 5322 form so any mail tool can read it.

#include <atomic>
#include <string>

#include "server/core/mailer.h"

namespace zx::server::net {

class OutboxMailer final : public Mailer {
 public:
  OutboxMailer(std::string outboxDir, std::string from);
  bool send(const MailMessage& message) override;

 private:
  std::string dir_;
  std::string from_;
  std::atomic<unsigned> counter_{0};
};

// The message as RFC 5322 text with CRLF line ends (shared with the SMTP mailer).
std::string formatMail(const std::string& from, const MailMessage& message);
// True when `address` can go into a mail header or SMTP command unchanged.
bool isSafeAddress(const std::string& address);

}  // namespace zx::server::net
