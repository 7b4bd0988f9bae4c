// The throttles in front of password and code checks, on a virtual clock.
#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "server/net/daily_cap.h"
#include "server/net/login_guard.h"

namespace zx::server::net {
namespace {

using namespace std::chrono_literals;
using Verdict = LoginGuard::Verdict;

class LoginGuardTest : public ::testing::Test {
 public:
  // The tests count on these numbers: 5 failures make an account wait, 20 make an address wait.
  LoginGuard guard{5, 20};
  // Handed to every guard call and moved only by the tests, so an hour of guessing takes no real
  // hour.
  LoginGuard::Clock::time_point t = LoginGuard::Clock::time_point{} + 1000s;

  // One attempt that ends with `verdict` when admitted; false when refused.
  bool attempt(const std::string& address, const std::string& email,
               Verdict verdict = Verdict::Failed) {
    // Holds a number instead of a Pass when refused. There is then nothing to finish, and
    // `verdict` is not used.
    auto admitted = guard.admit(address, email, t);
    if (std::holds_alternative<std::int64_t>(admitted)) return false;
    guard.finish(std::get<LoginGuard::Pass>(admitted), verdict, t);
    return true;
  }
  // Guesses at `email` from each address whenever let in, for `span`; how many got through.
  int guessesWithin(std::chrono::seconds span, int addresses, const std::string& email) {
    int admitted = 0;
    // Moves the shared `t`, so a second call starts where the first ended. One hour with 50
    // addresses makes 3600 rounds of 50 tries.
    for (const auto end = t + span; t < end; t += 1s)
      for (int a = 0; a < addresses; ++a)
        admitted += attempt("10.0." + std::to_string(a) + ".1", email);
    return admitted;
  }
};

TEST_F(LoginGuardTest, StrangersFailuresDoNotLockTheOwnerOutOfTheirOwnAddress) {
  ASSERT_TRUE(attempt("10.9.9.9", "owner@x.org", Verdict::Succeeded));
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(attempt("10.0.0.1", "owner@x.org")) << i;
  EXPECT_FALSE(attempt("10.0.0.1", "owner@x.org")) << "the guesser waits";
  // This address has no failures of its own, so only the account's count can refuse it.
  EXPECT_FALSE(attempt("10.0.0.2", "owner@x.org")) << "and so does every other stranger";
  // The other spelling shows that letter case does not matter when the guard matches an account.
  EXPECT_TRUE(attempt("10.9.9.9", "Owner@X.org", Verdict::Succeeded))
      << "the owner's own address gets in";
}

TEST_F(LoginGuardTest, GuessesAtOneAccountStayAsFewAnHourFromManyAddressesAsFromOne) {
  const int fromOne = guessesWithin(1h, 1, "one@x.org");
  const int fromMany = guessesWithin(1h, 50, "many@x.org");
  EXPECT_GE(fromOne, 20);
  EXPECT_LE(fromOne, 40);
  // Separate budgets would let 50 addresses through with at least 50 times 20, or 1000 guesses;
  // the upper bound of 40 rules that out.
  EXPECT_GE(fromMany, 20);
  EXPECT_LE(fromMany, 40) << "strangers share one budget per account";
}

TEST_F(LoginGuardTest, TheOwnerLoggingInGivesAGuesserNoFreshAttempts) {
  ASSERT_TRUE(attempt("10.9.9.9", "owner@x.org", Verdict::Succeeded));
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(attempt("10.0.0.1", "owner@x.org")) << i;
  t += 1s;  // the first wait is over
  ASSERT_TRUE(attempt("10.9.9.9", "owner@x.org", Verdict::Succeeded));
  // This sixth failure brings the wait back at once. Had the owner's login cleared the count, it
  // would stand at 1 of 5 and the next stranger would be let in.
  EXPECT_TRUE(attempt("10.0.0.2", "owner@x.org"));
  EXPECT_FALSE(attempt("10.0.0.3", "owner@x.org"))
      << "the shared count was not cleared by the owner";
}

TEST_F(LoginGuardTest, AKnownAddressStillWaitsAfterItsOwnFailures) {
  ASSERT_TRUE(attempt("10.9.9.9", "owner@x.org", Verdict::Succeeded));
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(attempt("10.9.9.9", "owner@x.org")) << i;
  // Refused although the password would be right: the wait is decided before the verdict is known.
  EXPECT_FALSE(attempt("10.9.9.9", "owner@x.org", Verdict::Succeeded));
  EXPECT_TRUE(attempt("10.0.0.1", "owner@x.org")) << "that was this address's own count";
}

TEST_F(LoginGuardTest, AnswersThatAreNoGuessCostNothing) {
  // 30 rounds exceed both limits, 5 and 20, so a single kind of count creeping up would show here.
  for (int i = 0; i < 30; ++i) ASSERT_TRUE(attempt("10.0.0.1", "a@x.org", Verdict::NotAGuess)) << i;
  for (int i = 0; i < 30; ++i) {
    auto admitted = guard.admitAddress("10.0.0.1", t);
    ASSERT_TRUE(std::holds_alternative<LoginGuard::Pass>(admitted)) << i;
    guard.finish(std::get<LoginGuard::Pass>(admitted), Verdict::NotAGuess, t);
  }
}

TEST_F(LoginGuardTest, AddressOnlyFailuresCountAcrossEveryAccountOfTheAddress) {
  for (int i = 0; i < 20; ++i) {
    auto admitted = guard.admitAddress("10.0.0.1", t);
    ASSERT_TRUE(std::holds_alternative<LoginGuard::Pass>(admitted)) << i;
    guard.finish(std::get<LoginGuard::Pass>(admitted), Verdict::Failed, t);
  }
  EXPECT_TRUE(std::holds_alternative<std::int64_t>(guard.admitAddress("10.0.0.1", t)));
  // The account is new, so the refusal comes from the address; the next line shows that the
  // account itself is still open.
  EXPECT_FALSE(attempt("10.0.0.1", "fresh@x.org"));
  EXPECT_TRUE(attempt("10.0.0.2", "fresh@x.org"));
}

// A household behind one router: someone's failures at unknown e-mails use up the address.
TEST_F(LoginGuardTest, AnAccountKnownAtAnAddressGetsThroughTheAddressesFailures) {
  ASSERT_TRUE(attempt("10.9.9.9", "owner@x.org", Verdict::Succeeded));
  // Each name fails at most once, so no account comes near 5 while the address reaches its 20. The
  // result is not asserted because the last try may be refused.
  for (int i = 0; i < 21; ++i) attempt("10.9.9.9", "nobody" + std::to_string(i) + "@x.org");
  EXPECT_FALSE(attempt("10.9.9.9", "stranger@x.org")) << "the address waits for the rest";
  EXPECT_TRUE(attempt("10.9.9.9", "owner@x.org", Verdict::Succeeded)) << "its owner gets in";
  // Being known lifts only the address's wait: five failures at the account itself still close it.
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(attempt("10.9.9.9", "owner@x.org")) << i;
  EXPECT_FALSE(attempt("10.9.9.9", "owner@x.org")) << "the account's own count still holds";
}

TEST_F(LoginGuardTest, ASuccessfulRegistrationOrResetMakesTheAddressKnown) {
  // The e-mail passed along ties the later success to an account, so the pair becomes known
  // without a login through admit().
  auto admitted = guard.admitAddress("10.9.9.9", t, "Owner@x.org");
  ASSERT_TRUE(std::holds_alternative<LoginGuard::Pass>(admitted));
  guard.finish(std::get<LoginGuard::Pass>(admitted), Verdict::Succeeded, t);
  // Uses up the strangers' count, so the owner gets in below only if the address really became
  // known.
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(attempt("10.0.0.1", "owner@x.org")) << i;
  EXPECT_TRUE(attempt("10.9.9.9", "owner@x.org", Verdict::Succeeded));
}

TEST(DailyCap, CountsPerKeyForADayFromTheFirstCount) {
  DailyCap cap(3);
  auto t = DailyCap::Clock::time_point{} + 1000s;
  for (int i = 0; i < 3; ++i) {
    // waitFor only asks and count records, so each use takes both calls, in this order.
    ASSERT_EQ(cap.waitFor("10.0.0.1", t), 0) << i;
    cap.count("10.0.0.1", t);
    t += 1h;
  }
  // Counted at hours 0, 1 and 2, asked at hour 3: the day began with the first count, so 24 - 3 =
  // 21 hours remain.
  EXPECT_EQ(cap.waitFor("10.0.0.1", t), 21 * 3600);
  EXPECT_EQ(cap.waitFor("10.0.0.2", t), 0) << "keys are separate";
  t += 21h;
  // Exactly 24 hours after the first count the key is free again.
  EXPECT_EQ(cap.waitFor("10.0.0.1", t), 0);
  // A cap of 0 means no limit: ten counts still give no wait.
  DailyCap off(0);
  for (int i = 0; i < 10; ++i) off.count("10.0.0.1", t);
  EXPECT_EQ(off.waitFor("10.0.0.1", t), 0);
}

}  // namespace
}  // namespace zx::server::net
