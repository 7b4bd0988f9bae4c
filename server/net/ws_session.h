#pragma once
// One WebSocket connection of the room or chat service, owned by one network thread.
//
// Beast does the upgrade; after it the session reads and writes WebSocket frames itself
// (ws_frame_reader.h), so that everything one receive brought is handled in one go.
// Reads: every message is rate-limited on its own; the messages of one receive that hold
// whole frames go to the core in one call (a message with a broken frame goes alone, so the
// frames before the break count and nothing after it does).
// Writes: the core queues frames from whichever thread it runs on; their bytes are appended
// to one contiguous buffer (a few dozen bytes copied beats a shared reference count bounced
// between threads, and one buffer is one iovec). The owning thread then sends everything
// queued as one WebSocket message in one write, control frames (pong, ping) ahead of it;
// while a write is in flight, the next batch gathers. The write is tried at once on the
// non-blocking socket; only what the socket does not take waits for an asynchronous write.
// Another network thread that queued frames here during its read may write them itself at the
// end of it (flushForeign), under the lock, when nothing else is under way: cheaper than
// waking the owner for one small write.
// Home thread: a room's members are moved to one network thread, the room's home (chosen when
// its first member enters: the thread with the fewest sessions), so its relays stay on one
// thread. The owner moves a session between receives, with no write under way: it cancels the
// waiting read, hands the socket's descriptor to a socket of the home's io_context, re-creates
// the timers there and reads on there. Queued frames stay queued meanwhile.
// Liveness: a ping after half the idle time-out of silence, dropped after the whole of it.
// A peer that answers pings but never logs in would hold its slot for ever: without an
// accepted Connect within the login time-out it is closed.
// Closing: an Error frame (when the net layer or the core ends it), a close frame, then the
// sending half is shut and the socket closed once the peer's end (or silence) follows.
// Every async operation on the socket holds the session alive through shared_from_this();
// handlers posted from elsewhere hold it weakly, and follow it if it moved meanwhile.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/websocket/stream.hpp>

#include "server/net/connection_limiter.h"
#include "server/net/flush_list.h"
#include "server/net/net_context.h"
#include "server/net/queue_budget.h"
#include "server/net/rate_limiter.h"
#include "server/net/ws_frame_reader.h"

namespace zx::server::net {

class WsSession final : public std::enable_shared_from_this<WsSession>,
                        public Outbox,
                        public Closable,
                        public Flushable,
                        public QueuedReader {
 public:
  WsSession(boost::asio::ip::tcp::socket socket, RealtimeEndpoint& endpoint, NetContext& context,
            NetThread& thread, IpSlot slot);
  ~WsSession() override;

  // Completes the upgrade the HTTP session has read (on the owning thread).
  void start(boost::beast::http::request<boost::beast::http::string_body> request);

  // Outbox: called by the core, under its lock, on any network thread.
  void send(const protocol::SharedFrame& frame) override;
  void close(const std::string& reason) override;
  std::size_t pendingBytes() override;
  // Also moves this session to the room's home thread.
  void routeEvents(std::shared_ptr<EventLane> lane) override;
  // Any thread.
  void noticeShutdown() override;
  void shutdownNow() override;
  // Owning thread.
  void flushOwned() override;
  // Another network thread, at the end of its turn.
  bool flushForeign() override;
  // QueuedReader: any thread.
  Backlog backlog() override;
  void dropForBudget() override;

 private:
  void onAccept(boost::beast::error_code ec);
  NetThread& thread() const { return *thread_.load(std::memory_order_acquire); }
  bool onOwnerThread() const;
  // Runs `step` on the owning thread, after a move on the new one; nothing once the session is
  // gone.
  template <class Step>
  void onOwner(Step step);
  // Counts the session in its room's home and moves it there (under mutex_).
  void enterHome(EventLane& lane);
  // Moving to home_ (owning thread): ends the waiting read, whose handler completes the move.
  void beginMove();
  void completeMove();
  // The new owner resumes reading, writing and the timers.
  void resumeAfterMove();
  void waitLoginDeadline();
  // `last`: a closing Error after which nothing more is queued.
  void enqueue(const protocol::SharedFrame& frame, bool last);
  void armLoginDeadline();
  void readNext();
  void onRead(boost::beast::error_code ec, std::size_t bytes);
  void onFrame(const WsEvent& event);
  void onMessage(std::span<const std::uint8_t> bytes);
  // Hands the messages gathered from this receive to the core.
  void deliverBatch();
  void armIdleCheck();
  void onIdleCheck();
  void queueControl(std::vector<std::uint8_t> frame);
  // The peer's WebSocket framing or close frame ends the connection with `closeCode`.
  void endByFrame(std::uint16_t closeCode, const std::string& reason);
  // Sends inflight_ and inflightControl_ (owning thread, writing_ set).
  void writeInflight();
  void onWrite(boost::beast::error_code ec);
  // Owning thread: the part of a foreign write the socket did not take.
  void writeRest(std::vector<std::uint8_t> rest);
  void finish();
  // The net layer ends the connection itself: tell the peer why, leave the core, close.
  void dropWithError(NetFault fault, const std::string& message, std::uint16_t closeCode);
  void leaveCore();
  void dropSlow();
  // Bytes leave the queue: this connection's count and the server's budget.
  void unqueueLocked(std::size_t bytes);
  // A dropped reader's bytes leave the budget at once, before its aborted write ends.
  void giveBackBudgetLocked();
  bool chargeLocked(std::size_t& charged, std::size_t held);  // true: past the budget
  void abort();
  void scheduleFlushLocked();
  bool isInCore();
  std::atomic<std::size_t>& counter();

  // Does the upgrade only; then the socket is the session's own.
  std::unique_ptr<boost::beast::websocket::stream<boost::asio::ip::tcp::socket>> handshake_;
  boost::asio::ip::tcp::socket socket_;
  RealtimeEndpoint& endpoint_;
  NetContext& context_;
  std::atomic<NetThread*> thread_;  // changed by the owner only, once the socket is handed over
  IpSlot slot_;
  RateLimiter limiter_;
  std::unique_ptr<boost::asio::steady_timer> loginDeadline_;
  std::unique_ptr<boost::asio::steady_timer> idleCheck_;
  // Counts moves; a timer armed before the last one is stale when it fires.
  std::atomic<std::uint32_t> moves_{0};
  WsFrameReader reader_;
  EventRoute route_;
  ConnectionId id_ = 0;
  std::uint64_t trackKey_ = 0;
  std::uint64_t budgetKey_ = 0;
  // Owning thread only.
  static constexpr std::size_t kReadBytes = 1024;
  std::array<std::uint8_t, kReadBytes> readBuffer_;
  boost::asio::steady_timer::time_point lastHeard_ = boost::asio::steady_timer::clock_type::now();
  bool pinged_ = false;  // a ping went out for this silence
  std::vector<std::uint8_t> inflight_;
  std::vector<std::uint8_t> inflightControl_;
  std::uint8_t inflightHeader_[10] = {};
  std::vector<std::uint8_t> closeFrame_;
  std::vector<std::uint8_t> rest_;  // of a foreign write, in flight
  bool accepted_ = false;
  bool writeOnTheSpot_ = false;  // the socket is non-blocking: writes are tried at once
  FlushList::Clock::time_point lastWrite_{};
  bool busy_ = false;  // the last write's frames came less than kBusyGap apart on average
  bool cancelledForMove_ = false;                     // the waiting read was cancelled to move
  boost::asio::steady_timer::time_point loginDue_{};  // of the waiting login deadline, if any
  // Shared with the core's callers: under mutex_.
  std::mutex mutex_;
  std::vector<std::uint8_t> queue_;
  std::vector<std::uint8_t> control_;                // whole control frames, written before queue_
  std::size_t queuedFrames_ = 0;                     // in queue_
  std::size_t queuedBytes_ = 0;                      // queued and in flight
  QueuedReader::Clock::time_point queueSince_{};     // the first byte now in queue_ came
  QueuedReader::Clock::time_point inflightSince_{};  // the first byte now in flight came
  std::string closeReason_;
  std::uint16_t closeCode_ = 1008;  // policy violation; 1001 at shutdown
  bool inCore_ = false;             // the core knows this connection
  bool writing_ = false;
  bool flushScheduled_ = false;
  bool closing_ = false;                    // flush what is queued, then close
  bool lastFrameQueued_ = false;            // a closing Error is queued: nothing may follow it
  bool closed_ = false;                     // no more writes of any kind
  bool slow_ = false;                       // queued past the limit: drop without flushing
  bool overBudget_ = false;                 // slow_ for the server-wide budget
  bool budgetReturned_ = false;             // the buffers no longer count in the budget
  std::size_t queueHeld_ = 0;               // what queue_ is charged to the budget
  std::size_t inflightHeld_ = 0;            // what inflight_ is charged to the budget
  NetThread* home_ = nullptr;               // where the session runs or is moving to
  std::shared_ptr<EventLane> countedLane_;  // the room this session counts in the spread
  bool moveAsked_ = false;                  // a beginMove is on its way to the owner
  bool moving_ = false;                     // no reads or writes until the new owner resumes
};

}  // namespace zx::server::net
