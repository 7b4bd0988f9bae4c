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

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "protocol/wire.h"

namespace zx::server {

using ConnectionId = std::uint64_t;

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
};

// Seconds since the Unix epoch; virtual in tests and the harness.
using NowFn = std::function<std::int64_t()>;
NowFn systemNow();

}  // namespace zx::server
