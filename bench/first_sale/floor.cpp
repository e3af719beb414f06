// SQLite alone beside a paced VACUUM INTO: the first-sale bench's floor.
#include "first_sale/floor.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <stdexcept>
#include <thread>

#include <fmt/format.h>

#include "first_sale/plain_sale.h"
#include "timing.h"

namespace varno::bench {

namespace {

// Measures what a sale's commit costs while VACUUM INTO copies the same database, using bare
// SQLite connections. plain_floor builds a FloorWriter, which loads the newest sale and its
// prepared inserts, then starts a thread that runs the copy on a second connection while a Pacer
// keeps flushing the growing target. The calling thread commits on a fixed schedule until the copy
// thread sets an atomic flag. The results are complete only after the join, because that thread
// fills part of the shared FloorRun.
sqlite3* open_plain(const std::string& path) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, "unix") != SQLITE_OK) {
    std::string why = db ? sqlite3_errmsg(db) : "out of memory";
    sqlite3_close_v2(db);
    throw std::runtime_error("floor: cannot open " + path + ": " + why);
  }
  sqlite3_busy_timeout(db, 5000);
  sqlite3_exec(db, "PRAGMA synchronous = FULL; PRAGMA foreign_keys = ON;", nullptr, nullptr, nullptr);
  return db;
}

// Writes the newest sale's rows again under new ids, with random products, in one immediate transaction.
class FloorWriter {
 public:
  explicit FloorWriter(const std::string& path) : db_(open_plain(path)), random_(std::random_device{}()) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db_, "SELECT id FROM products WHERE is_active = 1", -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW)
      products_.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    sqlite3_prepare_v2(db_, "SELECT id FROM sales ORDER BY rowid DESC LIMIT 1", -1, &st, nullptr);
    if (sqlite3_step(st) == SQLITE_ROW) sale_ = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    sqlite3_finalize(st);
    // Five matches a sale of five different products: write gives each its own draw without
    // repeats, so too few active products would leave the draw looping forever.
    if (products_.size() < 5 || sale_.empty()) throw std::runtime_error("floor: no sale or too few products to copy");
    tables_ = read_sale_rows(db_, sale_);
    for (const auto& t : tables_)
      if (!t.insert) throw std::runtime_error(fmt::format("floor: {}", sqlite3_errmsg(db_)));
  }

  ~FloorWriter() {
    tables_.clear();
    sqlite3_close_v2(db_);
  }

  FloorWriter(const FloorWriter&) = delete;
  FloorWriter& operator=(const FloorWriter&) = delete;

  // Milliseconds from BEGIN IMMEDIATE to the end of COMMIT, negative on a failure.
  double write() {
    // 26 characters, as the program's ids, each new.
    static std::atomic<unsigned> serial{0};
    // 2 letters, 10 digits and 14 characters of the old id make 26: the first call gives
    // FL0000000001 and those 14. The serial is static, so two writers in one process do not share
    // a number.
    auto new_id = [](const std::string& old) { return fmt::format("FL{:010d}{}", ++serial, old.substr(0, 14)); };
    const std::string sale = new_id(sale_);
    std::map<std::string, std::string> product_for;  // the template's product -> a random one
    std::vector<std::string> drawn;
    // Remembers each draw, so a sale line and a stock movement of the same template product get
    // the same new one.
    auto product = [&](const std::string& old) -> const std::string& {
      auto it = product_for.find(old);
      if (it != product_for.end()) return it->second;
      std::string pick;
      do {
        pick = products_[std::uniform_int_distribution<std::size_t>(0, products_.size() - 1)(random_)];
      } while (std::find(drawn.begin(), drawn.end(), pick) != drawn.end());
      drawn.push_back(pick);
      return product_for.emplace(old, pick).first->second;
    };
    return write_again_timed(
        db_, tables_, "floor",
        [&](const SaleTableRows& t, const std::string& column, const char* text) -> std::optional<std::string> {
          // Tested before "id" because in sales the key is id itself: that row must get the id its
          // lines, payments and movements carry, not one more new id.
          if (column == t.key) return sale;
          if (column == "id") return new_id(text ? text : "");
          if (column == "product_id") return product(text ? text : "");
          return std::nullopt;
        });
  }

 private:
  sqlite3* db_;
  std::mt19937_64 random_;
  std::vector<std::string> products_;
  std::string sale_;
  std::vector<SaleTableRows> tables_;
};

// The target written out every `pace` until stopped: sync_file_range, waiting before and after.
class Pacer {
 public:
  Pacer(std::string path, std::chrono::milliseconds pace)
      : path_(std::move(path)), pace_(pace), thread_([this] { run(); }) {}
  ~Pacer() {
    {
      std::lock_guard lk(mu_);
      stop_ = true;
    }
    cv_.notify_one();
    thread_.join();
  }

 private:
  void run() {
    int fd = -1;
    std::unique_lock lk(mu_);
    // Wakes after each pace, or at once on stop. The open below is retried on each tick, since the
    // VACUUM may not have created the target yet.
    while (!cv_.wait_for(lk, pace_, [this] { return stop_; })) {
      if (fd < 0) fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0) continue;
      // Unlocked during the flush so that the destructor can set stop_ meanwhile; offset 0 with
      // length 0 covers the whole file.
      lk.unlock();
      (void)::sync_file_range(fd, 0, 0,
                              SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
      lk.lock();
    }
    if (fd >= 0) ::close(fd);
  }

  const std::string path_;
  const std::chrono::milliseconds pace_;
  std::mutex mu_;
  std::condition_variable cv_;
  bool stop_ = false;
  // Declared last, so the thread starts after the mutex, the condition and stop_ that run uses are
  // built.
  std::thread thread_;
};

}  // namespace

// Both bounds are included; a failed commit's negative time cannot beat the starting 0.
double FloorRun::longest(double from_s, double to_s) const {
  double ms = 0;
  for (const auto& c : commits)
    if (c.at_s >= from_s && c.at_s <= to_s) ms = std::max(ms, c.ms);
  return ms;
}

FloorRun plain_floor(const std::string& db_path, const std::string& target, std::chrono::milliseconds every,
                     std::chrono::milliseconds pace) {
  FloorWriter writer(db_path);
  sqlite3* copier = open_plain(db_path);
  FloorRun run;
  std::atomic<bool> done{false};
  bool copied = false;
  const auto start = Clock::now();
  std::thread snapshot([&] {
    Pacer pacer(target, pace);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(copier, "VACUUM main INTO ?", -1, &st, nullptr);
    sqlite3_bind_text(st, 1, target.c_str(), -1, SQLITE_TRANSIENT);
    copied = sqlite3_step(st) == SQLITE_DONE;
    if (!copied) std::fprintf(stderr, "floor: VACUUM INTO: %s\n", sqlite3_errmsg(copier));
    sqlite3_finalize(st);
    run.vacuum_ms = ms_since(start);
    done = true;
  });
  for (int k = 0; !done.load(); ++k) {
    // Slots count from the start, so a slow commit does not shift later ones: with 250 ms slots, a
    // commit lasting from 0 to 600 ms is followed at once by slots 1 and 2, and slot 3 still waits
    // for 750 ms if those were short.
    std::this_thread::sleep_until(start + every * k);
    if (done.load()) break;
    const double at = std::chrono::duration<double>(Clock::now() - start).count();
    const double ms = writer.write();
    run.commits.push_back({at, ms});
    run.ok = run.ok && ms >= 0;
  }
  snapshot.join();
  run.ok = run.ok && copied;
  sqlite3_close_v2(copier);
  return run;
}

}  // namespace varno::bench
