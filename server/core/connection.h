#pragma once
// How the core talks to a transport (the WebSocket sessions of server/net, or the in-memory
// pipes of the harness).
//
// Threading: each of RoomService, ChatHub and BackendService is single-threaded: all calls
// into one of them must come from one thread at a time (the net layer serialises them). The
// three share nothing mutable (only the const TokenSigner, whose methods are thread-safe), so
// they may run on different threads from one another; the backend, which hashes passwords
// and commits to SQLite, usually should. The core never blocks on the network and starts no
// threads.
//
// Lifetime: the transport opens a connection with its Outbox and gets a ConnectionId; it
// feeds decoded messages (or raw received bytes) under that id and calls disconnect() when
// the peer goes away. The core calls Outbox::send for every outgoing frame and
// Outbox::close when it ends a connection itself (after sending an Error frame with
// closing = true); after close() it forgets the id, and later calls with it are ignored.
// The Outbox must stay valid until disconnect() returns or close() has been called.
//
// Rooms in parallel: the room service runs each room's events behind that room's own gate, not
// the service's. While a connection is in a room, the core hands its transport the room's
// EventLane (Outbox::routeEvents); the transport may give it the connection's events from any
// thread, so rooms on different threads never wait for one another. Only while nothing the
// transport gave the service for that connection is still unhandled, though: otherwise an event
// could overtake the Join or Leave sent before it (server/net counts them with a GateBacklog).

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "protocol/wire.h"

namespace zx::server {

using ConnectionId = std::uint64_t;

class EventLane {
 public:
  virtual ~EventLane() = default;
  // Relays whole RaiseEvent frames from `sender` to its room; any thread. Events of a sender
  // no longer in the room are dropped.
  virtual void relayEvents(ConnectionId sender, std::span<const std::uint8_t> frames) = 0;

  // Members the room holds at most (0: unknown), fixed before its first member enters; the
  // transport spreads rooms of each size evenly over its threads.
  virtual std::size_t seats() const { return 0; }
};

class Outbox {
 public:
  virtual ~Outbox() = default;
  // Queues a frame for the peer. The same SharedFrame goes to every recipient of a
  // broadcast; keep the pointer or copy the bytes, but never change them. Must not call back
  // into the core.
  virtual void send(const protocol::SharedFrame& frame) = 0;
  // The core has finished with this connection: flush what is queued, then close it.
  // Must not call back into the core.
  virtual void close(const std::string& reason) = 0;
  // Bytes queued for the peer and not yet written; lets the core pace long answers. Called
  // with the core's lock held; must not call back into the core.
  virtual std::size_t pendingBytes() { return 0; }
  // The room this connection is now in (nullptr: none), for events that bypass the service's
  // gate. Called with the core's lock held; must not call back into the core.
  virtual void routeEvents(std::shared_ptr<EventLane> lane) { (void)lane; }
};

// Seconds since the Unix epoch; virtual in tests and the harness.
using NowFn = std::function<std::int64_t()>;
NowFn systemNow();

}  // namespace zx::server
