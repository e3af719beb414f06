// Pool and transaction guard.
#include "db/pool.h"

#include <algorithm>

#include "core/log.h"

namespace varno::db {

namespace {
// Lends SQLite connections to one caller at a time and guards transactions on them. A caller
// queues for a ticket in acquire, gets an idle or new connection, and the loan's destructor hands
// it back through give_back, which keeps or drops it. The mutex covers the queue, the idle list
// and the count of open connections, and one condition variable wakes both waiters and
// close_and_wait.
constexpr const char* kTarget = "varno_lib::db::pool";
}

PooledConnection::PooledConnection(std::shared_ptr<Pool> pool, std::unique_ptr<Connection> conn)
    : pool_(std::move(pool)), conn_(std::move(conn)) {}

// A moved-from loan has null pointers and returns nothing, so each connection comes back once.
PooledConnection::~PooledConnection() {
  if (pool_ && conn_) pool_->give_back(std::move(conn_), broken_);
}

Pool::Pool(std::string path, PoolOptions options) : path_(std::move(path)), options_(options) {}

Pool::~Pool() = default;

std::shared_ptr<Pool> Pool::open(const std::string& path, PoolOptions options) {
  std::shared_ptr<Pool> pool(new Pool(path, options));
  // Must exist before the first connection, because open_connection registers each one with it.
  if (options.checkpoint_in_background)
    pool->checkpointer_ = std::make_unique<Checkpointer>(path, options.connection_setup, options.checkpoint);
  auto first = pool->open_connection();
  pool->idle_.push_back({std::move(first), std::chrono::steady_clock::now()});
  pool->open_ = 1;
  return pool;
}

std::unique_ptr<Connection> Pool::open_connection() {
  auto conn = Connection::open(path_, options_.create_if_missing, options_.connection_setup);
  if (checkpointer_) checkpointer_->watch(*conn);
  return conn;
}

bool Pool::healthy(Connection& c) const {
  auto now = std::chrono::steady_clock::now();
  if (now - c.created() > options_.max_lifetime) return false;
  // A connection must come back outside any transaction; one that did not is not trusted.
  return !c.in_transaction();
}

PooledConnection Pool::acquire() {
  auto started = std::chrono::steady_clock::now();
  auto deadline = started + options_.acquire_timeout;
  std::unique_lock lk(mu_);
  if (closed_) throw DbError::pool_closed();
  std::uint64_t ticket = next_ticket_++;
  waiting_.push_back(ticket);
  // Called with the lock held. It searches the queue because a waiter that times out may stand
  // anywhere in it; the wake-up lets the new front see its turn.
  auto leave_queue = [&] {
    waiting_.erase(std::find(waiting_.begin(), waiting_.end(), ticket));
    cv_.notify_all();
  };
  for (;;) {
    if (closed_) {
      leave_queue();
      throw DbError::pool_closed();
    }
    bool my_turn = waiting_.front() == ticket;
    if (my_turn) {
      // Retire idle connections that sat too long or lived too long.
      auto now = std::chrono::steady_clock::now();
      // Returned connections go to the back, so the front has been idle longest and the loop can
      // stop at the first one that passes.
      while (!idle_.empty() && (now - idle_.front().since > options_.idle_timeout || !healthy(*idle_.front().conn))) {
        idle_.pop_front();
        --open_;
      }
      std::unique_ptr<Connection> conn;
      if (!idle_.empty()) {
        conn = std::move(idle_.back().conn);  // most recently used: warm cache
        idle_.pop_back();
      } else if (open_ < options_.max_connections) {
        // The slot is counted before the lock is released for the slow open, so close_and_wait
        // also waits for this connection. The ticket stays in front meanwhile, so no other waiter
        // can overtake.
        ++open_;
        lk.unlock();
        try {
          conn = open_connection();
        } catch (...) {
          lk.lock();
          --open_;
          leave_queue();
          throw;
        }
        lk.lock();
      }
      if (conn) {
        leave_queue();
        auto waited = std::chrono::steady_clock::now() - started;
        if (waited > options_.slow_acquire)
          log::warn(kTarget, "slow acquire of a pooled connection",
                    {{"elapsed_s", std::chrono::duration<double>(waited).count()}});
        lk.unlock();
        return PooledConnection(shared_from_this(), std::move(conn));
      }
    }
    // The deadline is fixed at entry, so wake-ups for other waiters do not extend it.
    if (cv_.wait_until(lk, deadline) == std::cv_status::timeout && std::chrono::steady_clock::now() >= deadline) {
      leave_queue();
      throw DbError::pool_timed_out();
    }
  }
}

void Pool::give_back(std::unique_ptr<Connection> conn, bool broken) {
  // Done before taking the lock, so a rollback does not hold up other callers.
  if (!broken && conn->in_transaction()) {
    // Someone left a transaction open: roll it back before anyone else sees this connection.
    try {
      conn->exec_script("ROLLBACK");
    } catch (const DbError&) {
    }
    broken = conn->in_transaction();
  }
  std::lock_guard lk(mu_);
  if (broken || closed_ || !healthy(*conn)) {
    --open_;
    // Closed before the lock is released, so close_and_wait cannot see a count of zero while the
    // file is still open here.
    conn.reset();
  } else {
    idle_.push_back({std::move(conn), std::chrono::steady_clock::now()});
  }
  cv_.notify_all();
}

void Pool::close() {
  std::deque<Idle> drop;
  {
    std::lock_guard lk(mu_);
    closed_ = true;
    // Leaves only the lent ones counted: with 5 open and 3 idle, 2 remain for give_back to count
    // down.
    open_ -= idle_.size();
    drop.swap(idle_);
    cv_.notify_all();
  }
  // Its connection is closed by the time close() returns, like the idle ones: a restore may then take the
  // file out of write-ahead logging, which needs every other connection gone.
  if (checkpointer_) checkpointer_->stop();
}

// The caller must hold no loan from this pool itself, or the count never reaches zero.
void Pool::close_and_wait() {
  close();
  std::unique_lock lk(mu_);
  cv_.wait(lk, [&] { return open_ == 0; });
}

bool Pool::is_closed() const {
  std::lock_guard lk(mu_);
  return closed_;
}

std::size_t Pool::open_connections() const {
  std::lock_guard lk(mu_);
  return open_;
}

CheckpointResult Pool::wait_for_checkpoint(std::chrono::milliseconds limit) {
  return checkpointer_ ? checkpointer_->wait_for_checkpoint(limit) : CheckpointResult{};
}

std::size_t Pool::idle_connections() const {
  std::lock_guard lk(mu_);
  return idle_.size();
}

// ---- Transaction ----

Transaction::Transaction(PooledConnection& conn, Mode mode) : conn_(conn) {
  // IMMEDIATE takes the write lock now; plain BEGIN waits until a statement needs one. If this
  // throws, the destructor does not run.
  conn_->exec_script(mode == Mode::Immediate ? "BEGIN IMMEDIATE" : "BEGIN");
}

Transaction::~Transaction() {
  if (active_) rollback_quietly();
}

void Transaction::rollback_quietly() {
  active_ = false;
  // SQLite ends the transaction itself on some errors, and a ROLLBACK would then fail.
  if (!conn_->in_transaction()) return;
  try {
    conn_->exec_script("ROLLBACK");
  } catch (const DbError&) {
  }
  if (conn_->in_transaction()) conn_.discard();
}

void Transaction::commit() {
  try {
    conn_->exec_script("COMMIT");
    // Cleared only after COMMIT succeeds; until then the destructor would still roll back.
    active_ = false;
  } catch (const DbError&) {
    rollback_quietly();
    throw;
  }
}

}  // namespace varno::db
