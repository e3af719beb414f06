// What the big-database benchmarks (bench_commands, bench_snapshot, bench_reports) share: a private copy
// of a database file driven through the real dispatcher as the owner, the dates and size of its sample,
// the owner's open shift with a ready-made one-unit cash sale, sales timed while other work runs, and the
// latency figures. Benchmark code only; nothing of the program uses it.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "cmd/dispatcher.h"
#include "cmd/session_state.h"
#include "cmd/state.h"
#include "timing.h"

namespace varno::bench {

// A copy of `source` (and of its write-ahead log, if one lies beside it) in a fresh temporary folder,
// removed with the folder when this goes away. The source file is never opened.
class TempCopy {
 public:
  explicit TempCopy(const std::filesystem::path& source);
  ~TempCopy();
  TempCopy(const TempCopy&) = delete;
  TempCopy& operator=(const TempCopy&) = delete;
  const std::filesystem::path& dir() const { return dir_; }
  const std::string& path() const { return path_; }

 private:
  std::filesystem::path dir_;
  std::string path_;
};

// The database opened as the program opens it (migrations, pool), put in the given journal mode
// ("wal" is what the program keeps its own file in; "delete", the rollback journal, is there to compare), and a
// dispatcher over the full command table with the owner logged in.
class Shop {
 public:
  Shop(const std::string& path, std::string_view journal_mode);
  ~Shop();

  Dispatcher& dispatcher() { return *dispatcher_; }
  db::Pool& pool() { return *state_->pool; }
  const std::shared_ptr<db::Pool>& shared_pool() const { return state_->pool; }
  const std::string& path() const { return state_->db_path; }
  const std::string& owner() const { return owner_; }
  // Logs in another user (list_shift_sales answers only the shift's own user); login_as(owner()) goes back.
  void login_as(const std::string& user_id);

  // The call, or a std::runtime_error carrying the command's name and its error answer.
  Reply call(std::string_view name, const nlohmann::json& args = nlohmann::json::object());

 private:
  std::shared_ptr<AppState> state_;
  std::shared_ptr<cmd::SessionState> session_;
  std::unique_ptr<Dispatcher> dispatcher_;
  std::string owner_;
};

// The owner's open shift (opened if there is none), a cash payment method, and active products with
// plenty of stock; next() gives the arguments of a sale of one unit of each of the next `lines` products in
// turn, paid in cash.
class SaleMaker {
 public:
  explicit SaleMaker(Shop& shop);
  const std::string& shift_id() const { return shift_id_; }
  const std::string& cash_method() const { return cash_method_; }
  nlohmann::json next(std::size_t lines = 1);

 private:
  struct Product {
    std::string id, price;
  };
  std::string shift_id_, cash_method_;
  std::vector<Product> products_;
  std::size_t turn_ = 0;
};

// Two dates "YYYY-MM-DD", both ends included.
struct Range {
  std::string from, to;
};

// The days the sales of a database cover and how big it is. Throws std::runtime_error when it has no sales.
struct Sample {
  Range all;
  long long sales = 0, lines = 0, products = 0, movements = 0;
};
Sample sample_of(db::Pool& pool);

// The calendar month before the one the last sale falls in (or that month itself when it is the first).
Range last_full_month(const Range& all);

// "N rows" for a JSON array answer, else "N bytes".
std::string answer_size(const std::string& reply);

// One command through the dispatcher: when it started and ended, and its error answer if it failed.
struct TimedCall {
  Clock::time_point start, end;
  bool ok;
  std::string error;
  double ms() const { return std::chrono::duration<double, std::milli>(end - start).count(); }
  bool overlaps(Clock::time_point from, Clock::time_point to) const { return start < to && end > from; }
};
// A one-unit cash sale from `maker`, timed.
TimedCall sell(Shop& shop, SaleMaker& maker);

// Runs `work` on a second thread, started once `lead` sales are done, while this thread keeps calling
// `sale` until the work has returned; answers every sale made and rethrows what the work threw.
std::vector<TimedCall> sell_during(const std::function<TimedCall()>& sale, const std::function<void()>& work,
                                   int lead = 5);

// One bench's command line as its option reader sees it: the argument at hand, a flag's value after it.
class BenchArgs {
 public:
  BenchArgs(int argc, char** argv) : argc_(argc), argv_(argv) {}
  // Whether the argument at hand is `flag`, bare, or followed by a value that value() then takes.
  bool is(const char* flag) const;
  bool with_value(const char* flag) const;
  const char* value() { return argv_[++at_]; }

 private:
  friend int bench_main(int, char**, const char*, const char*, std::string&, const std::function<bool(BenchArgs&)>&,
                        const std::function<bool()>&, const std::function<int()>&);
  int argc_;
  char** argv_;
  int at_ = 1;
};

// A big-database bench's main(): every argument goes to `option` (false for one it does not know), except
// one without a dash, the database file; then `valid` checks the whole, and `run` runs with standard output
// line-buffered and the log showing errors only. A usage error prints "usage: <program> " and `usage` and
// answers 2; a failure prints "<name>: " and what it was and answers 1.
int bench_main(int argc, char** argv, const char* name, const char* usage, std::string& db_file,
               const std::function<bool(BenchArgs&)>& option, const std::function<bool()>& valid,
               const std::function<int()>& run);

}  // namespace varno::bench
