#pragma once
// Who may check a password (or another guessable secret) now. Three throttles:
//  - per client address: one address guessing across many accounts;
//  - per (address, e-mail): one address guessing one account;
//  - per e-mail, shared by every address the account has not logged in from lately: many
//    addresses guessing one account.
// An address with a successful login to the account in the last 30 days skips the shared
// per-e-mail throttle and the address's own, so strangers' failures elsewhere, or other
// people's failures at the same address, cannot lock the owner out, while the
// account as a whole still takes about as few guesses an hour from strangers as one address.
// A success never clears the shared throttle: the owner logging in does not hand a guesser
// fresh attempts. Thread-safe.

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "server/net/login_throttle.h"

namespace zx::server::net {

class LoginGuard {
 public:
  using Clock = LoginThrottle::Clock;
  static constexpr std::chrono::hours kKnownFor{30 * 24};
  static constexpr std::size_t kKnownPerAccount = 4;  // the most recent addresses
  static constexpr std::size_t kMaxKnownAccounts = 200'000;

  // An admitted attempt; hand it back to finish().
  struct Pass {
    std::string address;
    std::string email;  // folded; empty when the attempt names no account
    bool countedForPair = false;
    bool countedForAccount = false;
    bool countedForAddress = false;
  };
  enum class Verdict { Succeeded, Failed, NotAGuess };

  // freeFailures 0: that throttle is off.
  LoginGuard(std::uint32_t freeFailuresPerAccount, std::uint32_t freeFailuresPerAddress);

  // An attempt for `email` (any case; empty when the request names none) from `address`: a
  // pass, or the whole seconds to wait (at least 1).
  std::variant<Pass, std::int64_t> admit(const std::string& address, const std::string& email,
                                         Clock::time_point now);
  // An attempt counted against the address only (it guesses no password); a success still
  // makes the address known for `email` when one is given (registering, resetting).
  std::variant<Pass, std::int64_t> admitAddress(const std::string& address, Clock::time_point now,
                                                const std::string& email = "");
  void finish(const Pass& pass, Verdict verdict, Clock::time_point now);

 private:
  struct Known {
    std::string address;
    Clock::time_point at;
  };
  static std::string pairKey(const std::string& address, const std::string& email);
  bool isKnown(const std::string& email, const std::string& address, Clock::time_point now);
  void remember(const std::string& email, const std::string& address, Clock::time_point now);

  LoginThrottle accounts_;
  LoginThrottle pairs_;
  LoginThrottle addresses_;
  std::mutex mutex_;  // guards known_
  std::unordered_map<std::string, std::vector<Known>> known_;
};

}  // namespace zx::server::net
