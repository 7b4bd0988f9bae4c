/*
 * Checks when and by whom listed sessions are flushed, with sessions that merely count their calls
 * and an io_context polled by hand. Outside a Turn, adding a session posts a drain; inside one,
 * sessions wait for turn.flush(), which writes up to kPerTurn of them and posts the rest. A
 * session of another list added during a turn is first offered through flushForeign, and goes to
 * its owner's drain if it declines. Posted handlers run just when a test polls, so the counts
 * before and after show which path was taken.
 */
#include <utility>  // before asio: Boost 1.74 with g++ 12 in C++20 needs std::exchange declared

#include "server/net/flush_list.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

namespace zx::server::net {
namespace {

// Stands in for a session. `relist` runs after the count is raised, so it can tell the first flush
// from later ones.
struct Counted final : Flushable {
  void flushOwned() override {
    ++flushes;
    if (relist) relist(*this);
  }
  // True means that the calling thread has written the session; false leaves it to the owner.
  bool flushForeign() override {
    ++foreignTries;
    return writesForeign;
  }
  int flushes = 0;
  int foreignTries = 0;
  bool writesForeign = false;
  std::function<void(Counted&)> relist;
};

struct FlushListTest : ::testing::Test {
  boost::asio::io_context ioc{1};
  FlushList list{ioc};

  std::vector<std::shared_ptr<Counted>> sessions(std::size_t n) {
    std::vector<std::shared_ptr<Counted>> v;
    for (std::size_t i = 0; i < n; ++i) v.push_back(std::make_shared<Counted>());
    return v;
  }
  // The handlers ready now; an io_context that ran out of work stops until restarted.
  std::size_t runReady() {
    ioc.restart();
    return ioc.poll();
  }
  static int flushed(const std::vector<std::shared_ptr<Counted>>& v) {
    int sum = 0;
    for (auto& s : v) sum += s->flushes;
    return sum;
  }
};

TEST_F(FlushListTest, ListedOutsideATurnGoOutInOnePostedDrain) {
  auto s = sessions(3);
  for (auto& x : s) list.add(x);
  // Adding alone must not write: the flush waits for the posted handler.
  EXPECT_EQ(flushed(s), 0);
  // Three sessions, one handler: the later ones join the drain that the first one posted.
  EXPECT_EQ(runReady(), 1u);
  EXPECT_EQ(flushed(s), 3);
}

TEST_F(FlushListTest, ListedInATurnGoOutAtItsEndWithoutAHandler) {
  auto s = sessions(3);
  FlushList::Turn turn(list);
  for (auto& x : s) list.add(x);
  EXPECT_EQ(flushed(s), 0);
  turn.flush();
  EXPECT_EQ(flushed(s), 3);
  // The turn did all the work itself, so no handler is left behind.
  EXPECT_EQ(runReady(), 0u);
  // After the turn, listing posts again.
  list.add(s[0]);
  EXPECT_EQ(runReady(), 1u);
  EXPECT_EQ(s[0]->flushes, 2);
}

TEST_F(FlushListTest, ATurnLeftByAnExceptionHandsItsSessionsToAPostedDrain) {
  auto s = sessions(2);
  try {
    FlushList::Turn turn(list);
    for (auto& x : s) list.add(x);
    // Leaves the block before flush() is called, so the turn's destructor has to deal with the two
    // sessions.
    throw std::runtime_error("handler failed");
  } catch (const std::runtime_error&) {
  }
  // The destructor does not write during the unwinding; it leaves that to a handler.
  EXPECT_EQ(flushed(s), 0);
  runReady();
  EXPECT_EQ(flushed(s), 2);
  list.add(s[0]);  // and the list is not left thinking a turn will drain it
  runReady();
  EXPECT_EQ(s[0]->flushes, 2);
}

TEST_F(FlushListTest, ATurnWritesAtMostATurnsWorthAndPostsTheRest) {
  // Three portions: kPerTurn in the turn itself, kPerTurn in the first posted handler, and the
  // last 5 in the next.
  auto s = sessions(FlushList::kPerTurn * 2 + 5);
  FlushList::Turn turn(list);
  for (auto& x : s) list.add(x);
  turn.flush();
  EXPECT_EQ(flushed(s), static_cast<int>(FlushList::kPerTurn));
  // poll_one runs a single handler, which makes the portion visible before the rest follows.
  EXPECT_EQ(ioc.poll_one(), 1u);
  EXPECT_EQ(flushed(s), static_cast<int>(FlushList::kPerTurn * 2));
  runReady();
  EXPECT_EQ(flushed(s), static_cast<int>(s.size()));
}

TEST_F(FlushListTest, ListedFromAnotherThreadDuringATurnIsFlushedOnce) {
  auto mine = sessions(2);
  auto theirs = sessions(2);
  FlushList::Turn turn(list);
  list.add(mine[0]);
  // The join keeps the two threads from running at once here, so what counts is that the list
  // notices another thread's add while a turn is open.
  std::thread([&] {
    for (auto& x : theirs) list.add(x);  // not the owner's turn there: may post
  }).join();
  list.add(mine[1]);
  turn.flush();
  runReady();
  // Two sessions and two flushes: none lost and, since the sum would be higher, none written
  // twice. Whether the turn or a posted drain wrote the others is left open.
  EXPECT_EQ(flushed(mine), 2);
  EXPECT_EQ(flushed(theirs), 2);
}

TEST_F(FlushListTest, ASessionListedWhileTheListDrainsIsFlushedAgainLater) {
  auto s = sessions(1);
  s[0]->relist = [this](Counted& self) {
    // The pointer is built on an empty owner, so it does not keep the session alive; `s` does
    // that. The test for the first flush stops the session from listing itself forever.
    if (self.flushes == 1) list.add(std::shared_ptr<Flushable>(std::shared_ptr<void>(), &self));
  };
  FlushList::Turn turn(list);
  list.add(s[0]);
  turn.flush();
  // Listing during the drain puts the session off to a later one, so a session that keeps listing
  // itself cannot hold the turn.
  EXPECT_EQ(s[0]->flushes, 1);
  runReady();
  EXPECT_EQ(s[0]->flushes, 2);
}

TEST_F(FlushListTest, WhileAChainOfTurnsRunsNewSessionsStillGetTheirDrain) {
  // One more than a turn writes, so a second handler is still waiting when the late session is
  // listed.
  auto many = sessions(FlushList::kPerTurn + 1);
  for (auto& x : many) list.add(x);
  EXPECT_EQ(ioc.poll_one(), 1u);  // the first turn; one more is posted
  auto late = sessions(1);
  {
    FlushList::Turn turn(list);
    list.add(late[0]);
    turn.flush();
  }
  // The late session may go out in its own turn or with the waiting handler; either way it must
  // not be forgotten because a drain was already under way.
  runReady();
  EXPECT_EQ(flushed(many), static_cast<int>(many.size()));
  EXPECT_EQ(late[0]->flushes, 1);
}

// Another thread's sessions listed during this thread's turn: offered to this thread first;
// what they decline (and all of them when the turn ends by an exception) goes to their owner.
TEST_F(FlushListTest, OtherListsSessionsListedInATurnAreWrittenHereOrHandedToTheirOwner) {
  boost::asio::io_context otherIoc{1};
  FlushList other{otherIoc};
  auto takes = sessions(2);
  auto declines = sessions(1);
  // `declines` keeps the default false and so has to go back to its owner.
  for (auto& x : takes) x->writesForeign = true;
  {
    FlushList::Turn turn(list);
    for (auto& x : takes) other.add(x);
    other.add(declines[0]);
    turn.flush();
  }
  // Two sessions, one offer each, and no flush by the owner.
  EXPECT_EQ(flushed(takes) + takes[0]->foreignTries + takes[1]->foreignTries, 2);
  EXPECT_EQ(declines[0]->foreignTries, 1);
  otherIoc.restart();
  EXPECT_EQ(otherIoc.poll(), 1u) << "one drain on the owner, for the declined one";
  EXPECT_EQ(declines[0]->flushes, 1);
  // Checked after the owner's handlers have run, when a second write would have shown up.
  EXPECT_EQ(flushed(takes), 0) << "written here, not again by the owner";

  try {
    FlushList::Turn turn(list);
    // This session would accept a write from here, but the exception comes before the turn can
    // offer it.
    other.add(takes[0]);
    throw std::runtime_error("handler failed");
  } catch (const std::runtime_error&) {
  }
  otherIoc.restart();
  otherIoc.poll();
  EXPECT_EQ(takes[0]->flushes, 1) << "a turn left by an exception hands it to its owner";
}

}  // namespace
}  // namespace zx::server::net
