#include <utility>  // before asio: Boost 1.74 with g++ 12 in C++20 needs std::exchange declared

#include "server/net/ws_session.h"

#include <unistd.h>

#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/buffers_suffix.hpp>
#include <boost/beast/websocket.hpp>
#include <spdlog/spdlog.h>

namespace zx::server::net {

namespace beast = boost::beast;
namespace websocket = beast::websocket;

namespace {

struct FrameCount {
  std::uint32_t frames = 0;
  bool whole = false;  // the frames fill the message exactly
};

// Frames in one message, read from their size fields only; whatever does not parse counts
// as one and is left to the decoder to reject.
FrameCount countFrames(std::span<const std::uint8_t> bytes) {
  std::uint32_t frames = 0;
  std::size_t pos = 0;
  while (pos + 4 <= bytes.size()) {
    const std::uint32_t size = std::uint32_t(bytes[pos]) | std::uint32_t(bytes[pos + 1]) << 8 |
                               std::uint32_t(bytes[pos + 2]) << 16 |
                               std::uint32_t(bytes[pos + 3]) << 24;
    ++frames;
    if (size > bytes.size() - pos - 4) break;
    pos += 4 + size;
  }
  return {frames == 0 ? 1 : frames, frames > 0 && pos == bytes.size()};
}

// The messages of one receive bound for the core, per network thread: filled and handed over
// within one read handler, so no session needs a buffer of its own for them.
thread_local std::vector<std::uint8_t> tBatch;

// Write buffers up to this size are kept between writes; larger ones are given back.
constexpr std::size_t kKeptWriteCapacity = 64 * 1024;

// WebSocket close reasons are limited to 123 bytes.
std::string closeText(std::string reason) {
  if (reason.size() > 123) reason.resize(123);
  return reason;
}

}  // namespace

WsSession::WsSession(boost::asio::ip::tcp::socket socket, RealtimeEndpoint& endpoint,
                     NetContext& context, NetThread& thread, IpSlot slot)
    : handshake_(
          std::make_unique<websocket::stream<boost::asio::ip::tcp::socket>>(std::move(socket))),
      socket_(thread.ioc),
      endpoint_(endpoint),
      context_(context),
      thread_(&thread),
      slot_(std::move(slot)),
      limiter_(context.settings.maxEventsPerS, context.settings.eventsBurstS),
      loginDeadline_(std::make_unique<boost::asio::steady_timer>(thread.ioc)),
      idleCheck_(std::make_unique<boost::asio::steady_timer>(thread.ioc)),
      reader_(context.settings.maxFrameBytes),
      home_(&thread) {
  ++counter();
  ++thread.sessions;
  ++thread.homed;
}

WsSession::~WsSession() {
  if (countedLane_) context_.roomSpread.left(*countedLane_);
  --counter();
  --thread().sessions;
  --home_->homed;
  context_.untrack(trackKey_);
  context_.queueBudget.leave(budgetKey_);
  giveBackBudgetLocked();
}

std::atomic<std::size_t>& WsSession::counter() {
  return &endpoint_ == &context_.roomEndpoint ? context_.stats.roomConnections
                                              : context_.stats.chatConnections;
}

void WsSession::start(beast::http::request<beast::http::string_body> request) {
  trackKey_ = context_.track(weak_from_this());
  budgetKey_ = context_.queueBudget.join(weak_from_this());
  const auto& s = context_.settings;
  // Beast only does the handshake; liveness is this session's (armIdleCheck).
  websocket::stream_base::timeout timeout{};
  timeout.handshake_timeout = std::chrono::seconds(10);
  timeout.idle_timeout = websocket::stream_base::none();
  timeout.keep_alive_pings = false;
  handshake_->set_option(timeout);
  handshake_->set_option(websocket::stream_base::decorator([](websocket::response_type& res) {
    res.set(beast::http::field::server, "zandorix-server");
  }));
  handshake_->read_message_max(s.maxFrameBytes);
  handshake_->auto_fragment(false);
  handshake_->binary(true);
  handshake_->async_accept(
      request, [self = shared_from_this()](beast::error_code ec) { self->onAccept(ec); });
}

bool WsSession::onOwnerThread() const {
  return thread().ioc.get_executor().running_in_this_thread();
}

template <class Step>
void WsSession::onOwner(Step step) {
  boost::asio::post(thread().ioc, [weak = weak_from_this(), step = std::move(step)]() mutable {
    auto self = weak.lock();
    if (!self) return;
    if (!self->onOwnerThread()) return self->onOwner(std::move(step));
    step(*self);
  });
}

void WsSession::onAccept(beast::error_code ec) {
  if (ec) {
    spdlog::debug("event=ws_handshake_failed service={} peer={} error={}", endpoint_.name(),
                  slot_.address(), ec.message());
    return;
  }
  // The stream's own timer would tie the session to this io_context: it goes now.
  socket_ = std::move(handshake_->next_layer());
  handshake_.reset();
  if (context_.stopping) {
    std::lock_guard lock(mutex_);
    closed_ = true;
    return;
  }
  accepted_ = true;
  beast::error_code nonBlocking;
  socket_.non_blocking(true, nonBlocking);
  writeOnTheSpot_ = !nonBlocking;  // a blocking socket could stall the thread
  {
    // The core may call send() from within open(); inCore_ must be true by then.
    std::lock_guard lock(mutex_);
    inCore_ = true;
  }
  id_ = endpoint_.open(*this, slot_.address());
  spdlog::debug("event=ws_open service={} conn={} peer={}", endpoint_.name(), id_, slot_.address());
  armLoginDeadline();
  lastHeard_ = boost::asio::steady_timer::clock_type::now();
  armIdleCheck();
  readNext();
}

void WsSession::armIdleCheck() {
  const auto timeout = std::chrono::milliseconds(context_.settings.idleTimeoutS * 1000);
  idleCheck_->expires_at(lastHeard_ + (pinged_ ? timeout : timeout / 2));
  idleCheck_->async_wait([weak = weak_from_this(), moves = moves_.load()](beast::error_code ec) {
    auto self = weak.lock();
    if (self && !ec && self->moves_.load() == moves) self->onIdleCheck();
  });
}

// Half the idle time-out of silence gets a ping, the whole of it ends the connection, both
// counted from the last thing heard. A closing connection whose peer went quiet is closed at once.
void WsSession::onIdleCheck() {
  const auto timeout = std::chrono::milliseconds(context_.settings.idleTimeoutS * 1000);
  const auto silent = boost::asio::steady_timer::clock_type::now() - lastHeard_;
  if (silent < timeout / 2) {
    pinged_ = false;
    return armIdleCheck();
  }
  bool ending = false;
  {
    std::lock_guard lock(mutex_);
    ending = closed_ || closing_;
    if (ending) closed_ = true;
  }
  if (ending) return abort();
  if (!pinged_) {
    pinged_ = true;
    queueControl(wsControlFrame(WsOpcode::Ping, {}));
    return armIdleCheck();
  }
  if (silent < timeout) return armIdleCheck();
  ++context_.stats.idleClosed;
  spdlog::info("event=ws_idle_timeout service={} conn={} peer={}", endpoint_.name(), id_,
               slot_.address());
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
  }
  leaveCore();
  abort();
}

void WsSession::queueControl(std::vector<std::uint8_t> frame) {
  std::lock_guard lock(mutex_);
  if (closed_) return;
  control_.insert(control_.end(), frame.begin(), frame.end());
  scheduleFlushLocked();
}

void WsSession::armLoginDeadline() {
  const std::uint32_t seconds = context_.settings.loginTimeoutS;
  if (seconds == 0) return;
  loginDue_ = boost::asio::steady_timer::clock_type::now() + std::chrono::seconds(seconds);
  waitLoginDeadline();
}

void WsSession::waitLoginDeadline() {
  if (loginDue_ == boost::asio::steady_timer::time_point{}) return;
  const std::uint32_t seconds = context_.settings.loginTimeoutS;
  loginDeadline_->expires_at(loginDue_);
  // Weak: a closed session need not live on until the deadline.
  loginDeadline_->async_wait([weak = weak_from_this(), seconds,
                              moves = moves_.load()](beast::error_code ec) {
    auto self = weak.lock();
    if (ec || !self || self->moves_.load() != moves) return;
    self->loginDue_ = {};
    if (!self->isInCore() || self->endpoint_.isAuthenticated(self->id_)) return;
    ++self->context_.stats.loginTimeoutsClosed;
    spdlog::info("event=ws_login_timeout service={} conn={} peer={}", self->endpoint_.name(),
                 self->id_, self->slot_.address());
    self->dropWithError(
        NetFault::InvalidRequest,
        "no Connect within " + std::to_string(seconds) + " s: connect with a realtime token first",
        1008);
  });
}

void WsSession::readNext() {
  socket_.async_read_some(
      boost::asio::buffer(readBuffer_),
      [self = shared_from_this()](beast::error_code ec, std::size_t n) { self->onRead(ec, n); });
}

bool WsSession::isInCore() {
  std::lock_guard lock(mutex_);
  return inCore_ && !closing_;
}

void WsSession::onRead(beast::error_code ec, std::size_t bytes) {
  if (ec == boost::asio::error::operation_aborted && cancelledForMove_) return completeMove();
  if (ec) {
    spdlog::debug("event=ws_closed service={} conn={} error={}", endpoint_.name(), id_,
                  ec.message());
    {
      std::lock_guard lock(mutex_);
      closed_ = true;
    }
    leaveCore();
    abort();
    return;
  }
  // A new silence starts: it gets a ping of its own (the check armed for the last one may find
  // this silence already half over, and must not take it for one that was pinged).
  lastHeard_ = boost::asio::steady_timer::clock_type::now();
  pinged_ = false;
  FlushList::Turn turn(thread().flushes);
  try {
    reader_.feed(std::span(readBuffer_.data(), bytes), [this](const WsEvent& e) { onFrame(e); });
    deliverBatch();
  } catch (const std::exception& e) {
    // Left to unwind, it would free this session while the service still sends to it.
    tBatch.clear();
    ++context_.stats.handlerFaults;
    spdlog::error("event=ws_conn_failed service={} conn={} peer={} error=\"{}\"", endpoint_.name(),
                  id_, slot_.address(), e.what());
    dropWithError(NetFault::InvalidRequest, "the server failed to handle this message", 1011);
  }
  turn.flush();
  // A move asked for meanwhile (the read it cancelled had completed) goes on from here.
  if (cancelledForMove_) return completeMove();
  // Closing: what still arrives is drained and ignored, until the peer's end.
  readNext();
}

void WsSession::routeEvents(std::shared_ptr<EventLane> lane) {
  {
    std::lock_guard lock(mutex_);
    if (countedLane_) context_.roomSpread.left(*countedLane_);
    countedLane_ = lane;
    if (lane) enterHome(*lane);
  }
  route_.setLane(std::move(lane));
}

// Under mutex_.
void WsSession::enterHome(EventLane& lane) {
  NetThread* home = &context_.roomSpread.entered(lane, *home_, context_.threads);
  if (home != home_) {
    --home_->homed;
    ++home->homed;
    home_ = home;
    // A session moving already looks at home_ again once it has arrived.
    if (!moveAsked_ && !moving_ && !closed_ && !closing_) {
      moveAsked_ = true;
      onOwner([](WsSession& s) { s.beginMove(); });
    }
  }
}

void WsSession::beginMove() {
  {
    std::lock_guard lock(mutex_);
    moveAsked_ = false;
    // A write under way finishes here first (onWrite asks again); a closing session stays.
    if (moving_ || home_ == &thread() || !accepted_ || closed_ || closing_ || writing_) return;
    moving_ = true;  // from now on only the owner touches the socket, and does not write
  }
  cancelledForMove_ = true;
  beast::error_code ignored;
  socket_.cancel(ignored);
}

void WsSession::completeMove() {
  cancelledForMove_ = false;
  NetThread* to = nullptr;
  bool closed = false;
  {
    std::lock_guard lock(mutex_);
    closed = closed_;
    if (!closed_ && !closing_ && home_ != &thread()) to = home_;
  }
  if (closed) {
    leaveCore();
    abort();
    return;
  }
  if (!to) return resumeAfterMove();  // staying after all: carry on here
  beast::error_code ec;
  const auto protocol = socket_.local_endpoint(ec).protocol();
  int fd = -1;
  if (!ec) fd = socket_.release(ec);
  boost::asio::ip::tcp::socket moved(to->ioc);
  if (!ec) moved.assign(protocol, fd, ec);
  if (ec) {
    spdlog::warn("event=ws_move_failed service={} conn={} error={}", endpoint_.name(), id_,
                 ec.message());
    if (fd >= 0) ::close(fd);
    {
      std::lock_guard lock(mutex_);
      closed_ = true;
    }
    leaveCore();
    abort();
    return;
  }
  beast::error_code nonBlocking;
  moved.non_blocking(true, nonBlocking);
  {
    std::lock_guard lock(mutex_);
    socket_ = std::move(moved);
    writeOnTheSpot_ = !nonBlocking;
  }
  // Destroyed here, the old timers end their waits as aborted; one that fired already is stale.
  ++moves_;
  idleCheck_ = std::make_unique<boost::asio::steady_timer>(to->ioc);
  loginDeadline_ = std::make_unique<boost::asio::steady_timer>(to->ioc);
  --thread().sessions;
  ++to->sessions;
  ++context_.stats.sessionMoves;
  thread_.store(to, std::memory_order_release);
  boost::asio::post(to->ioc, [self = shared_from_this()] { self->resumeAfterMove(); });
}

void WsSession::resumeAfterMove() {
  bool closed = false;
  bool again = false;
  {
    std::lock_guard lock(mutex_);
    moving_ = false;
    closed = closed_;
    // What was queued or listed during the move goes out from here.
    if (!closed_ && (!queue_.empty() || !control_.empty() || closing_ || slow_))
      scheduleFlushLocked();
    again = home_ != &thread();
  }
  if (closed) {
    leaveCore();
    abort();
    return;
  }
  armIdleCheck();
  waitLoginDeadline();
  readNext();
  if (again) beginMove();  // entered another room meanwhile
}

void WsSession::onFrame(const WsEvent& e) {
  switch (e.kind) {
    case WsEvent::Kind::Binary:
      if (isInCore()) onMessage(e.payload);
      return;
    case WsEvent::Kind::Text:
      deliverBatch();
      if (isInCore())
        dropWithError(NetFault::ProtocolError, "text messages are not accepted: send binary frames",
                      1008);
      return;
    case WsEvent::Kind::Ping:
      queueControl(wsControlFrame(WsOpcode::Pong, e.payload));
      return;
    case WsEvent::Kind::Pong:
      return;
    case WsEvent::Kind::Close:
      deliverBatch();
      spdlog::debug("event=ws_closed service={} conn={} peer_code={}", endpoint_.name(), id_,
                    e.closeCode);
      return endByFrame(1000, "");
    case WsEvent::Kind::TooBig:
      deliverBatch();
      ++context_.stats.oversizeClosed;
      spdlog::info("event=ws_oversize service={} conn={} peer={} limit={}", endpoint_.name(), id_,
                   slot_.address(), context_.settings.maxFrameBytes);
      return endByFrame(websocket::close_code::too_big, "");
    case WsEvent::Kind::ProtocolError:
      deliverBatch();
      spdlog::debug("event=ws_bad_frame service={} conn={} error=\"{}\"", endpoint_.name(), id_,
                    e.error);
      return endByFrame(websocket::close_code::protocol_error, e.error);
  }
}

void WsSession::endByFrame(std::uint16_t closeCode, const std::string& reason) {
  leaveCore();
  std::lock_guard lock(mutex_);
  if (closed_ || closing_) return;
  closing_ = true;
  closeReason_ = reason;
  closeCode_ = closeCode;
  scheduleFlushLocked();
}

void WsSession::onMessage(std::span<const std::uint8_t> bytes) {
  const auto now = RateLimiter::Clock::now();
  const FrameCount count = countFrames(bytes);
  switch (limiter_.admit(count.frames, now)) {
    case RateLimiter::Verdict::Accept:
      if (count.whole) {
        tBatch.insert(tBatch.end(), bytes.begin(), bytes.end());
      } else {
        deliverBatch();
        endpoint_.receiveBytes(id_, bytes, route_);
      }
      return;
    case RateLimiter::Verdict::Drop:
      deliverBatch();
      ++context_.stats.droppedMessages;
      if (limiter_.shouldNotify(now))
        send(endpoint_.errorFrame(NetFault::RateLimited,
                                  "over " + std::to_string(context_.settings.maxEventsPerS) +
                                      " frames per second: message dropped",
                                  false));
      return;
    case RateLimiter::Verdict::Flood:
      deliverBatch();
      ++context_.stats.floodsClosed;
      spdlog::warn("event=ws_flood service={} conn={} peer={}", endpoint_.name(), id_,
                   slot_.address());
      dropWithError(NetFault::RateLimited,
                    "sustained flood over " + std::to_string(context_.settings.maxEventsPerS) +
                        " frames per second: connection closed",
                    1008);
      return;
  }
}

void WsSession::deliverBatch() {
  if (tBatch.empty()) return;
  // Cleared first: the core may throw, and a later session on this thread must start empty.
  std::vector<std::uint8_t> batch;
  batch.swap(tBatch);
  if (isInCore()) endpoint_.receiveBytes(id_, batch, route_);
  batch.clear();
  if (tBatch.capacity() < batch.capacity()) tBatch.swap(batch);
}

void WsSession::send(const protocol::SharedFrame& frame) { enqueue(frame, false); }

void WsSession::enqueue(const protocol::SharedFrame& frame, bool last) {
  if (!frame) return;
  bool overBudget = false;
  {
    std::lock_guard lock(mutex_);
    if (closed_ || slow_ || lastFrameQueued_) return;
    if (last) {
      if (!inCore_ || closing_) return;  // not logged in yet, or already ending
      lastFrameQueued_ = true;
    }
    if (queue_.empty()) queueSince_ = QueuedReader::Clock::now();
    queue_.insert(queue_.end(), frame->begin(), frame->end());
    ++queuedFrames_;
    queuedBytes_ += frame->size();
    overBudget = chargeLocked(queueHeld_, queue_.capacity());
    if (queuedBytes_ > context_.settings.maxQueuedBytes) {
      // A reader this far behind would hold memory for everyone. Its write is likely stuck, so
      // the owner drops it now rather than at the next flush.
      slow_ = true;
      onOwner([](WsSession& s) { s.dropSlow(); });
    } else {
      scheduleFlushLocked();
    }
  }
  // Outside the lock: shedding asks every reader, this one too, for its backlog.
  if (overBudget) context_.queueBudget.shed();
}

QueuedReader::Backlog WsSession::backlog() {
  std::lock_guard lock(mutex_);
  if (closed_ || slow_) return {};
  // Nothing waiting: a reader that keeps up, whatever its buffers hold.
  if (queuedBytes_ == 0) return {};
  return Backlog{queueHeld_ + inflightHeld_, writing_ ? inflightSince_ : queueSince_};
}

void WsSession::dropForBudget() {
  {
    std::lock_guard lock(mutex_);
    if (closed_ || slow_) return;
    slow_ = true;
    overBudget_ = true;
    giveBackBudgetLocked();  // at once, so the next shed does not count it again
  }
  onOwner([](WsSession& s) { s.dropSlow(); });
}

void WsSession::unqueueLocked(std::size_t bytes) { queuedBytes_ -= bytes; }

// The budget is charged what the write buffers hold, capacity included, not only the bytes
// waiting in them: a buffer keeps its memory after a write (up to kKeptWriteCapacity), and a
// growing one holds up to twice its bytes, so counting bytes alone let the process grow to
// about twice the budget.
bool WsSession::chargeLocked(std::size_t& charged, std::size_t held) {
  if (budgetReturned_ || held == charged) return false;
  bool over = false;
  if (held > charged)
    over = context_.queueBudget.add(held - charged);
  else
    context_.queueBudget.release(charged - held);
  charged = held;
  return over;
}

void WsSession::giveBackBudgetLocked() {
  if (budgetReturned_) return;
  budgetReturned_ = true;
  context_.queueBudget.release(queueHeld_ + inflightHeld_);
}

std::size_t WsSession::pendingBytes() {
  std::lock_guard lock(mutex_);
  return queuedBytes_;
}

void WsSession::close(const std::string& reason) {
  // Called by the core, which forgets this connection now.
  std::lock_guard lock(mutex_);
  inCore_ = false;
  if (closed_ || closing_) return;
  closing_ = true;
  closeReason_ = reason;
  if (context_.stopping) closeCode_ = websocket::close_code::going_away;
  scheduleFlushLocked();
}

void WsSession::scheduleFlushLocked() {
  if (flushScheduled_ || writing_) return;  // a write in flight flushes again when it completes
  flushScheduled_ = true;
  thread().flushes.add(shared_from_this());
}

void WsSession::noticeShutdown() {
  enqueue(endpoint_.errorFrame(NetFault::ServerShutdown, "server shutting down", true), true);
}

void WsSession::shutdownNow() {
  onOwner([](WsSession& s) {
    s.dropWithError(NetFault::ServerShutdown, "server shutting down",
                    websocket::close_code::going_away);
  });
}

void WsSession::dropWithError(NetFault fault, const std::string& message, std::uint16_t closeCode) {
  {
    std::lock_guard lock(mutex_);
    if (closed_ || closing_) return;
    if (!accepted_) {  // still in the handshake: nothing to say in frames yet
      closed_ = true;
      abort();
      return;
    }
  }
  send(endpoint_.errorFrame(fault, message, true));
  leaveCore();
  {
    std::lock_guard lock(mutex_);
    if (closing_) return;
    closing_ = true;
    closeReason_ = message;
    closeCode_ = closeCode;
  }
  flushOwned();
}

void WsSession::leaveCore() {
  {
    std::lock_guard lock(mutex_);
    if (!inCore_) return;
    inCore_ = false;
  }
  endpoint_.disconnect(id_, shared_from_this());
}

void WsSession::flushOwned() {
  std::unique_lock lock(mutex_);
  flushScheduled_ = false;
  if (closed_ || writing_ || moving_) return;  // a write ends, a move resumes, with a flush
  if (!onOwnerThread()) {                      // listed before a move: the new owner writes it
    scheduleFlushLocked();
    return;
  }
  if (slow_) {
    lock.unlock();
    dropSlow();
    return;
  }
  if (queue_.empty() && control_.empty()) {
    if (!closing_) return;
    closed_ = true;
    lock.unlock();
    finish();
    return;
  }
  // Only busy sockets are paced; a quiet one never waits. Busy is judged by frames per time,
  // not by the gap alone, which a hold itself stretches.
  const auto now = FlushList::Clock::now();
  const auto pace = thread().flushes.pace();
  if (!closing_ && busy_ && now - lastWrite_ < pace) {
    flushScheduled_ = true;  // held: later sends need not list it again
    lock.unlock();
    thread().flushes.hold(shared_from_this(), lastWrite_ + pace);
    return;
  }
  busy_ = now - lastWrite_ < FlushList::kBusyGap * static_cast<long>(queuedFrames_);
  queuedFrames_ = 0;
  lastWrite_ = now;
  writing_ = true;
  inflightSince_ = queueSince_;
  inflight_.swap(queue_);
  std::swap(inflightHeld_, queueHeld_);
  inflightControl_.swap(control_);
  lock.unlock();
  writeInflight();
}

void WsSession::writeInflight() {
  const std::size_t header =
      inflight_.empty() ? 0 : wsHeader(WsOpcode::Binary, inflight_.size(), inflightHeader_);
  const std::array<boost::asio::const_buffer, 3> buffers{
      boost::asio::buffer(inflightControl_), boost::asio::buffer(inflightHeader_, header),
      boost::asio::buffer(inflight_)};
  // Tried on the spot first: a socket with room in its send buffer takes it all, and the write
  // then needs no operation, handler or pass through the queue. Only the rest waits.
  auto& socket = socket_;
  beast::error_code ec = boost::asio::error::would_block;
  std::size_t sent = 0;
  if (writeOnTheSpot_) sent = socket.write_some(buffers, ec);
  if (ec && ec != boost::asio::error::would_block) return onWrite(ec);
  beast::buffers_suffix<std::array<boost::asio::const_buffer, 3>> rest(buffers);
  rest.consume(ec ? 0 : sent);
  if (beast::buffer_bytes(rest) == 0) return onWrite({});
  boost::asio::async_write(
      socket, rest,
      [self = shared_from_this()](beast::error_code ec, std::size_t) { self->onWrite(ec); });
}

bool WsSession::flushForeign() {
  std::lock_guard lock(mutex_);
  // Anything but a plain batch of frames (control frames, a close, a slow reader, a write
  // under way, an owner holding busy sockets back) is the owner's to write. Holding the lock
  // keeps the owner from writing or closing the socket meanwhile.
  if (!writeOnTheSpot_ || closed_ || closing_ || slow_ || writing_ || moving_ ||
      !control_.empty() || queue_.empty() || thread().flushes.pacing())
    return false;
  std::uint8_t header[10];
  const std::size_t headerBytes = wsHeader(WsOpcode::Binary, queue_.size(), header);
  const std::array<boost::asio::const_buffer, 2> buffers{boost::asio::buffer(header, headerBytes),
                                                         boost::asio::buffer(queue_)};
  beast::error_code ec;
  const std::size_t sent = socket_.write_some(buffers, ec);
  if (ec || sent == 0) return false;  // nothing went: the owner writes it, or meets the error
  flushScheduled_ = false;
  queuedFrames_ = 0;
  if (sent < headerBytes + queue_.size()) {
    // Partly sent: the rest must follow before anything else, so it becomes the owner's write.
    std::vector<std::uint8_t> rest(header, header + headerBytes);
    rest.insert(rest.end(), queue_.begin(), queue_.end());
    rest.erase(rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(sent));
    writing_ = true;
    onOwner([rest = std::move(rest)](WsSession& s) mutable { s.writeRest(std::move(rest)); });
  }
  unqueueLocked(queue_.size());
  queue_.clear();
  return true;
}

void WsSession::writeRest(std::vector<std::uint8_t> rest) {
  rest_ = std::move(rest);
  boost::asio::async_write(socket_, boost::asio::buffer(rest_),
                           [self = shared_from_this()](beast::error_code ec, std::size_t) {
                             self->rest_.clear();
                             self->onWrite(ec);
                           });
}

void WsSession::dropSlow() {
  std::size_t queued = 0;
  bool overBudget = false;
  {
    std::lock_guard lock(mutex_);
    if (closed_) return;
    closed_ = true;
    queued = queuedBytes_;
    overBudget = overBudget_;
    giveBackBudgetLocked();
    unqueueLocked(queue_.size());
    std::vector<std::uint8_t>().swap(queue_);
    queueHeld_ = 0;
  }
  ++(overBudget ? context_.stats.budgetReadersClosed : context_.stats.slowReadersClosed);
  spdlog::warn("event=ws_slow_reader service={} conn={} peer={} queued_bytes={} limit={}",
               endpoint_.name(), id_, slot_.address(), queued,
               overBudget ? "server" : "connection");
  leaveCore();
  abort();
}

void WsSession::onWrite(beast::error_code ec) {
  const std::size_t written = inflight_.size();
  inflight_.clear();
  inflightControl_.clear();
  // A burst may have grown the buffer; a quiet connection should not keep that memory.
  if (inflight_.capacity() > kKeptWriteCapacity) inflight_.shrink_to_fit();
  bool move = false;
  {
    std::lock_guard lock(mutex_);
    writing_ = false;
    unqueueLocked(written);
    chargeLocked(inflightHeld_, inflight_.capacity());
    if (ec) closed_ = true;
    // What gathered meanwhile goes out through the flush list, so a busy thread paces it.
    else if (!queue_.empty() || !control_.empty() || closing_ || slow_)
      scheduleFlushLocked();
    move = !ec && home_ != &thread();  // a move that waited for this write
  }
  if (move) beginMove();
  if (ec) {
    spdlog::debug("event=ws_write_failed service={} conn={} error={}", endpoint_.name(), id_,
                  ec.message());
    leaveCore();
  }
}

void WsSession::finish() {
  std::string reason;
  std::uint16_t code = 0;
  {
    std::lock_guard lock(mutex_);
    reason = closeText(closeReason_);
    code = closeCode_;
  }
  spdlog::debug("event=ws_close service={} conn={} code={} reason=\"{}\"", endpoint_.name(), id_,
                code, reason);
  // The peer answers with its own close frame and its end of the connection, which the read
  // loop waits for (the idle check closes a connection whose peer stays silent).
  closeFrame_ = wsCloseFrame(code, reason);
  boost::asio::async_write(socket_, boost::asio::buffer(closeFrame_),
                           [self = shared_from_this()](beast::error_code ec, std::size_t) {
                             beast::error_code ignored;
                             if (ec) return self->abort();
                             self->socket_.shutdown(boost::asio::ip::tcp::socket::shutdown_send,
                                                    ignored);
                           });
}

void WsSession::abort() {
  idleCheck_->cancel();
  auto& socket = handshake_ ? handshake_->next_layer() : socket_;
  beast::error_code ignored;
  socket.shutdown(boost::asio::ip::tcp::socket::shutdown_both, ignored);
  socket.close(ignored);
}

}  // namespace zx::server::net
