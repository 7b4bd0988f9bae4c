/*
 * Decides whether a login attempt may go ahead and settles its counts afterwards. An admitted
 * attempt is counted as a failure at once in the throttles that apply, and the Pass records which
 * ones, so finish() can take back exactly those. Successful logins feed known_, which the next
 * admit() consults to choose the throttles. Accounts are keyed by folded e-mail throughout; known_
 * has its own lock, separate from the throttles.
 */
#include "server/net/login_guard.h"

#include <algorithm>

#include "server/core/credentials.h"

namespace zx::server::net {

namespace {
// Rounds up so that a client waiting the stated time is not early: 200 ms gives 1, 1.2 s gives 2.
std::int64_t wholeSeconds(LoginThrottle::Clock::duration wait) {
  return std::max<std::int64_t>(1, std::chrono::ceil<std::chrono::seconds>(wait).count());
}
}  // namespace

LoginGuard::LoginGuard(std::uint32_t freeFailuresPerAccount, std::uint32_t freeFailuresPerAddress)
    : accounts_(freeFailuresPerAccount),
      pairs_(freeFailuresPerAccount),
      addresses_(freeFailuresPerAddress) {}

// The length prefix keeps pairs apart: "ab" with "c" gives "2:abc", "a" with "bc" gives "1:abc".
std::string LoginGuard::pairKey(const std::string& address, const std::string& email) {
  return std::to_string(address.size()) + ":" + address + email;
}

std::variant<LoginGuard::Pass, std::int64_t> LoginGuard::admit(const std::string& address,
                                                               const std::string& email,
                                                               Clock::time_point now) {
  if (email.empty()) return admitAddress(address, now);
  Pass pass{address, foldEmail(email), true, false, false};
  const std::string pair = pairKey(address, pass.email);
  // The owner of an account known here shares the address with whoever else fails from it
  // (a household behind one router): only the account's own counts hold its owner up.
  const bool known = isKnown(pass.email, address, now);
  pass.countedForAccount = pass.countedForAddress = !known;
  auto wait = pairs_.waitFor(pair, now);
  if (!known)
    wait = std::max({wait, addresses_.waitFor(address, now), accounts_.waitFor(pass.email, now)});
  // Every applicable wait is checked before anything is counted, so a refused attempt does not
  // lengthen its own wait.
  if (wait > Clock::duration::zero()) return wholeSeconds(wait);
  if (pass.countedForAddress) addresses_.attempt(address, now);
  pairs_.attempt(pair, now);
  if (pass.countedForAccount) accounts_.attempt(pass.email, now);
  return pass;
}

std::variant<LoginGuard::Pass, std::int64_t> LoginGuard::admitAddress(const std::string& address,
                                                                      Clock::time_point now,
                                                                      const std::string& email) {
  if (auto wait = addresses_.waitFor(address, now); wait > Clock::duration::zero())
    return wholeSeconds(wait);
  addresses_.attempt(address, now);
  // Only the address flag is set. The e-mail is carried along solely so that a success can make
  // the address known.
  return Pass{address, email.empty() ? "" : foldEmail(email), false, false, true};
}

void LoginGuard::finish(const Pass& pass, Verdict verdict, Clock::time_point now) {
  if (verdict == Verdict::Failed) return;  // every count stands
  // Even a success only takes back this attempt's own count here: an address with 3 failures goes
  // to 4 on admission and returns to 3. Only the pair's record is cleared.
  if (pass.countedForAddress) addresses_.refund(pass.address);
  if (pass.countedForAccount) accounts_.refund(pass.email);
  const bool succeeded = verdict == Verdict::Succeeded;
  if (pass.countedForPair) {
    if (succeeded)
      pairs_.succeeded(pairKey(pass.address, pass.email));
    else
      pairs_.refund(pairKey(pass.address, pass.email));
  }
  if (succeeded && !pass.email.empty()) remember(pass.email, pass.address, now);
}

bool LoginGuard::isKnown(const std::string& email, const std::string& address,
                         Clock::time_point now) {
  std::lock_guard lock(mutex_);
  auto it = known_.find(email);
  if (it == known_.end()) return false;
  return std::any_of(it->second.begin(), it->second.end(), [&](const Known& k) {
    return k.address == address && now - k.at < kKnownFor;
  });
}

void LoginGuard::remember(const std::string& email, const std::string& address,
                          Clock::time_point now) {
  std::lock_guard lock(mutex_);
  // The sweep walks the whole map under the lock, so it runs only when a new account would exceed
  // the cap. It removes accounts whose addresses have all expired.
  if (known_.size() >= kMaxKnownAccounts && !known_.contains(email)) {
    std::erase_if(known_, [&](const auto& entry) {
      return std::all_of(entry.second.begin(), entry.second.end(),
                         [&](const Known& k) { return now - k.at >= kKnownFor; });
    });
    // Still full: forget an arbitrary account; its owner counts as a stranger until the next login.
    if (known_.size() >= kMaxKnownAccounts) known_.erase(known_.begin());
  }
  auto& list = known_[email];
  // Dropping the address's old entry and appending it again keeps the list in login order, so the
  // front is the one to evict. With A, B, C, D stored, a login from E leaves B, C, D, E; one from
  // B then gives C, D, E, B.
  std::erase_if(list,
                [&](const Known& k) { return k.address == address || now - k.at >= kKnownFor; });
  if (list.size() >= kKnownPerAccount) list.erase(list.begin());
  list.push_back(Known{address, now});
}

}  // namespace zx::server::net
