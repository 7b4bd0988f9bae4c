#pragma once
// Connections to one PostgreSQL server, opened when first needed and reopened after a loss.
// A caller borrows one for one operation. After a failed attempt to connect, borrowing fails at
// once for a pause, so a store that is down answers quickly instead of each call waiting on
// the network; the outage and the recovery are logged once each.

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "server/store/pg_conn.h"

namespace zx::server::pg {

class Pool {
 public:
  Pool(Target target, std::size_t size, std::chrono::milliseconds reconnectPause);

  class Lease {
   public:
    Lease(Pool& pool, std::unique_ptr<Conn> conn) : pool_(pool), conn_(std::move(conn)) {}
    ~Lease() { pool_.giveBack(std::move(conn_)); }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    explicit operator bool() const { return conn_ != nullptr; }
    Conn& operator*() { return *conn_; }
    Conn* operator->() { return conn_.get(); }

   private:
    Pool& pool_;
    std::unique_ptr<Conn> conn_;
  };

  // Waits for a free connection; empty when none could be opened.
  Lease borrow();
  // Opens one connection now; the reason when it failed.
  std::string connectFirst();
  const std::string& where() const { return target_.where; }

 private:
  void giveBack(std::unique_ptr<Conn> conn);
  std::unique_ptr<Conn> open();

  const Target target_;
  const std::size_t size_;
  const std::chrono::milliseconds pause_;
  std::mutex mutex_;
  std::condition_variable freed_;
  std::vector<std::unique_ptr<Conn>> idle_;
  std::size_t lent_ = 0;
  std::size_t opening_ = 0;
  std::chrono::steady_clock::time_point retryAt_{};
  bool down_ = false;
  std::string lastFailure_;
};

}  // namespace zx::server::pg
