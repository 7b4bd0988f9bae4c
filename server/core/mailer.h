#pragma once
// Outgoing e-mail (account recovery). server/net provides SMTP or the DIR/outbox writer;
// tests use RecordingMailer.

#include <string>
#include <vector>

namespace zx::server {

struct MailMessage {
  std::string to;
  std::string subject;
  std::string body;
};

class Mailer {
 public:
  virtual ~Mailer() = default;
  // True once the message is handed over (queued or written); called on the core's thread.
  virtual bool send(const MailMessage& message) = 0;
};

class RecordingMailer final : public Mailer {
 public:
  bool send(const MailMessage& message) override {
    sent.push_back(message);
    return !failing;
  }
  std::vector<MailMessage> sent;
  bool failing = false;
};

}  // namespace zx::server
