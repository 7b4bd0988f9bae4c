/*
 * Turns a message into mail text and stores it as a file in the outbox directory. send() checks
 * the recipient, has formatMail() build headers and body, and writes the result under a fresh
 * name. False comes back when the address is refused or the write fails.
 */
#include "server/net/outbox_mailer.h"

#include <sys/stat.h>

#include <chrono>
#include <ctime>

#include <spdlog/spdlog.h>

#include "server/net/data_dir.h"

namespace zx::server::net {

namespace {
// Header values lose CR and LF so no field can smuggle in another header.
std::string headerSafe(const std::string& s) {
  std::string out;
  for (char c : s)
    if (c != '\r' && c != '\n') out += c;
  return out;
}
}  // namespace

bool isSafeAddress(const std::string& address) {
  if (address.empty() || address.size() > 254) return false;
  // Printable ASCII without the space; reading bytes as unsigned makes those above 0x7f fail the
  // upper bound.
  for (unsigned char c : address)
    if (c < 0x21 || c > 0x7e || c == '<' || c == '>' || c == ',' || c == ';') return false;
  return address.find('@') != std::string::npos;
}

std::string formatMail(const std::string& from, const MailMessage& message) {
  char date[64];
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  std::strftime(date, sizeof date, "%a, %d %b %Y %H:%M:%S +0000", &tm);
  std::string out = "From: <" + headerSafe(from) + ">\r\nTo: <" + headerSafe(message.to) +
                    ">\r\nSubject: " + headerSafe(message.subject) + "\r\nDate: " + date +
                    "\r\nMIME-Version: 1.0\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n";
  // Body lines end in CRLF whatever the core wrote.
  for (char c : message.body) {
    // CR is dropped and put back with each LF, so both "\n" and "\r\n" come out as one CRLF.
    if (c == '\r') continue;
    if (c == '\n')
      out += "\r\n";
    else
      out += c;
  }
  // An empty body adds nothing here, as the headers already end in CRLF.
  if (out.size() < 2 || out.substr(out.size() - 2) != "\r\n") out += "\r\n";
  return out;
}

// mkdir leaves an existing directory as it is.
OutboxMailer::OutboxMailer(std::string outboxDir, std::string from)
    : dir_(std::move(outboxDir)), from_(std::move(from)) {
  ::mkdir(dir_.c_str(), 0700);
}

bool OutboxMailer::send(const MailMessage& message) {
  if (!isSafeAddress(message.to)) {
    spdlog::warn("mail: refused a recipient address that is not a plain address");
    return false;
  }
  const auto stamp = std::chrono::duration_cast<std::chrono::microseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
  // The counter keeps names apart when two sends share a microsecond.
  const std::string name = std::to_string(stamp) + "-" + std::to_string(counter_++) + ".eml";
  if (!writeFileAtomically(joinPath(dir_, name), formatMail(from_, message), 0600)) {
    spdlog::error("mail: cannot write {} in the outbox", name);
    return false;
  }
  spdlog::info("mail: written to outbox as {}", name);
  return true;
}

}  // namespace zx::server::net
