#pragma once
// How many recovery mails go out in a day: each lands in a mailbox whose owner may not have
// asked, and every one costs the mail relay's reputation. Three day-long budgets, each
// starting with its key's first mail: per client address, per mailbox (folded e-mail) and
// for the whole server. Thread-safe.

#include <cstdint>
#include <string>

#include "server/net/daily_cap.h"

namespace zx::server::net {

class RecoveryMailBudget {
 public:
  using Clock = DailyCap::Clock;
  // 0 for any of them: no cap of that kind.
  RecoveryMailBudget(std::uint32_t perAddress, std::uint32_t perMailbox, std::uint32_t perServer)
      : addresses_(perAddress), mailboxes_(perMailbox), server_(perServer) {}

  // Seconds until a mail to `email` asked from `address` may go (0: now).
  std::int64_t waitFor(const std::string& address, const std::string& email, Clock::time_point now);
  // A mail went.
  void count(const std::string& address, const std::string& email, Clock::time_point now);

 private:
  DailyCap addresses_;
  DailyCap mailboxes_;
  DailyCap server_;
};

}  // namespace zx::server::net
