/*
 * A mail must fit all three caps, so waitFor returns the longest of their waits and count books
 * the mail in each.
 */
#include "server/net/recovery_mail_budget.h"

#include <algorithm>

#include "server/core/credentials.h"

namespace zx::server::net {

namespace {
// One fixed key makes every mail draw on the same budget.
const std::string kWholeServer = "server";
}  // namespace

std::int64_t RecoveryMailBudget::waitFor(const std::string& address, const std::string& email,
                                         Clock::time_point now) {
  return std::max({addresses_.waitFor(address, now), mailboxes_.waitFor(foldEmail(email), now),
                   server_.waitFor(kWholeServer, now)});
}

void RecoveryMailBudget::count(const std::string& address, const std::string& email,
                               Clock::time_point now) {
  addresses_.count(address, now);
  // Folded as in waitFor, or the two would use different keys.
  mailboxes_.count(foldEmail(email), now);
  server_.count(kWholeServer, now);
}

}  // namespace zx::server::net
