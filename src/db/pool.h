// The connection pool: at most 10 connections, 30 s to acquire, idle ones closed after 600 s, each retired
// after 1800 s, waiters served first come first served, a connection tested before it is handed out.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "db/checkpointer.h"
#include "db/sqlite.h"

namespace varno::db {

struct PoolOptions {
  std::size_t max_connections = 10;
  std::chrono::milliseconds acquire_timeout = std::chrono::seconds(30);
  std::chrono::milliseconds idle_timeout = std::chrono::seconds(600);
  std::chrono::milliseconds max_lifetime = std::chrono::seconds(1800);
  std::chrono::milliseconds slow_acquire = std::chrono::seconds(2);
  bool create_if_missing = true;
  // Run by every connection the pool opens, right after it is opened.
  std::string connection_setup;
  // In write-ahead logging: the log's checkpoint runs on a thread of the pool's, never inside a commit of
  // a pooled connection (see db/checkpointer.h).
  bool checkpoint_in_background = false;
  CheckpointOptions checkpoint;
};

class Pool;

// A connection on loan; goes back to the pool (or is dropped) when this goes away.
class PooledConnection {
 public:
  PooledConnection(std::shared_ptr<Pool> pool, std::unique_ptr<Connection> conn);
  PooledConnection(PooledConnection&&) noexcept = default;
  PooledConnection& operator=(PooledConnection&&) noexcept = default;
  ~PooledConnection();

  Connection& operator*() const { return *conn_; }
  Connection* operator->() const { return conn_.get(); }
  Connection& get() const { return *conn_; }
  // Never hand this connection out again (its state is unknown).
  void discard() { broken_ = true; }

 private:
  std::shared_ptr<Pool> pool_;
  std::unique_ptr<Connection> conn_;
  bool broken_ = false;
};

class Pool : public std::enable_shared_from_this<Pool> {
 public:
  // Opens the first connection at once (creating the file if allowed) and keeps it idle. Throws DbError.
  static std::shared_ptr<Pool> open(const std::string& path, PoolOptions options = {});
  ~Pool();

  PooledConnection acquire();
  // Closes idle connections now and the lent ones when they come back; acquire fails afterwards.
  void close();
  // close(), then wait until every lent connection has come back and been closed.
  void close_and_wait();
  bool is_closed() const;
  const std::string& path() const { return path_; }
  std::size_t open_connections() const;  // lent + idle, for tests
  std::size_t idle_connections() const;
  // For tests, with checkpoint_in_background: see Checkpointer::wait_for_checkpoint.
  CheckpointResult wait_for_checkpoint(std::chrono::milliseconds limit);

  // One object of type T kept with this pool for its life, made by `make()` at the first call. For what is
  // derived from this file's content and must not outlive it (a file replaced at a restore gets a new pool).
  template <class T, class Make>
  std::shared_ptr<T> attachment(Make make) {
    std::lock_guard lk(attachments_mu_);
    auto& slot = attachments_[std::type_index(typeid(T))];
    if (!slot) slot = std::shared_ptr<T>(make());
    return std::static_pointer_cast<T>(slot);
  }

 private:
  Pool(std::string path, PoolOptions options);
  friend class PooledConnection;
  void give_back(std::unique_ptr<Connection> conn, bool broken);
  bool healthy(Connection& c) const;
  std::unique_ptr<Connection> open_connection();

  struct Idle {
    std::unique_ptr<Connection> conn;
    std::chrono::steady_clock::time_point since;
  };

  std::string path_;
  PoolOptions options_;
  mutable std::mutex mu_;
  std::condition_variable cv_;
  std::deque<Idle> idle_;
  std::size_t open_ = 0;
  bool closed_ = false;
  std::uint64_t next_ticket_ = 0;
  std::uint64_t serving_ = 0;  // tickets are served strictly in order
  std::deque<std::uint64_t> waiting_;
  std::mutex attachments_mu_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> attachments_;
  // Destroyed before the idle connections whose commits it watches.
  std::unique_ptr<Checkpointer> checkpointer_;
};

// A transaction on one connection: BEGIN (DEFERRED or IMMEDIATE) now, ROLLBACK on destruction unless
// committed. A failed COMMIT (SQLite leaves the transaction open on BUSY) is rolled back at once; if even
// that fails, the connection is discarded from the pool.
class Transaction {
 public:
  enum class Mode { Deferred, Immediate };
  Transaction(PooledConnection& conn, Mode mode = Mode::Deferred);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  void commit();
  Connection& conn() const { return *conn_; }

 private:
  void rollback_quietly();
  PooledConnection& conn_;
  bool active_ = true;
};

// Closes a pool on every way out of a scope and waits until its lent connections have come back (those
// the scope took are returned before it ends), so that the file is free once the scope is left.
class PoolCloser {
 public:
  explicit PoolCloser(Pool& pool) : pool_(pool) {}
  ~PoolCloser() { pool_.close_and_wait(); }
  PoolCloser(const PoolCloser&) = delete;
  PoolCloser& operator=(const PoolCloser&) = delete;

 private:
  Pool& pool_;
};

}  // namespace varno::db
