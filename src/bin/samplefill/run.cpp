// The generator run: the steps in their fixed order, one deferred transaction around every row, and
// the failure path (the transaction guard rolls back whatever the run wrote; the default owner, seeded
// before the transaction as at the desktop program's first start, is not a row of the run).
#include "run.h"

#include <future>
#include <iostream>
#include <optional>

#include <fmt/format.h>
#include <sqlite3.h>
#include <asio/post.hpp>
#include <asio/thread_pool.hpp>

#include "core/log.h"
#include "core/time.h"
#include "core/ulid.h"
#include "db/init.h"
#include "db/wal_guard.h"
#include "modules/users/service.h"

namespace varno::samplefill {

std::string summary_text(const RunSummary& s, const std::string& tag) {
  return fmt::format(
      "Done:\n"
      "  users:         {}\n"
      "  categories:    {}\n"
      "  products:      {}\n"
      "  shifts:        {}\n"
      "  sales:         {}\n"
      "  sale lines:    {}\n"
      "  payments:      {}\n"
      "  returns:       {}\n"
      "  cancellations: {}\n"
      "  run tag:       {}\n",
      s.users, s.categories, s.products, s.shifts, s.sales, s.sale_lines, s.payments, s.returns, s.cancellations, tag);
}

int run_generator(const GeneratorOptions& o, std::ostream& out, std::ostream& err, const TagSource& make_tag) {
  out << fmt::format("Seeding {} sales into {} for {}..{}\n", o.sales, o.db_path, timeutil::date_from_days(o.from_days),
                     timeutil::date_from_days(o.to_days))
      << std::flush;
  try {
    // Like the desktop program, it never replays a log that is not the file's own, and keeps the record
    // of the log it writes, so that the program still recognises it after a crash.
    db::claim_write_ahead_log(o.db_path);
    auto pool = db::init_database(o.db_path);
    // The same first-launch step as the desktop program's start-up, so that a new file has an owner who
    // can log in (and set a PIN); the seeded cashiers carry placeholder PIN hashes.
    try {
      users::service::seed_default_owner(*pool);
    } catch (const db::DbError& e) {
      throw db::from_db_error(e);
    }
    {
      auto conn = pool->acquire();
      conn->exec_script("PRAGMA journal_mode = WAL");
    }
    {
      auto conn = pool->acquire();
      conn->exec_script("PRAGMA synchronous = NORMAL");
    }
    SeededRng rng(o.seed);
    std::string tag = make_tag ? make_tag() : new_ulid();

    RunSummary summary;
    {
      // The pool hands back its most recently used connection, the one the pragmas ran on.
      auto conn = pool->acquire();
      // The indexes on product and sale time take rows at random places; with SQLite's default 2 MiB
      // page cache a large run spends most of its time spilling and re-reading pages. A fixed 64 MiB
      // keeps it fast without memory growing with the number of sales. Nothing of it is stored.
      conn->exec_script("PRAGMA cache_size = -65536");
      // The stock journal's movement type is checked against a list of five, and SQLite builds a
      // temporary table for that list at every insert: a quarter of the run's work. Every value the
      // checked columns get here is a literal of the generator's own statements, so the checks are
      // switched off for the run and on again before the connection goes back to the pool.
      conn->exec_script("PRAGMA ignore_check_constraints = ON");
      struct ChecksBack {
        db::Connection& conn;
        ~ChecksBack() {
          try {
            conn.exec_script("PRAGMA ignore_check_constraints = OFF");
          } catch (const std::exception&) {
            // The connection is about to be closed with the pool; nothing else writes through it.
          }
        }
      } checks_back{*conn};
      db::Transaction tx(conn, db::Transaction::Mode::Deferred);
      auto ref = write_reference_data(*conn, o, tag, rng);
      auto calendar = write_shifts(*conn, o, ref.cashier_ids);
      summary = generate_sales(*conn, o, rng, calendar, ref.products, ref.payment_method_ids);
      tx.commit();
    }
    out << summary_text(summary, tag) << std::flush;
    pool->close();
    return 0;
  } catch (const AppError& e) {
    err << "samplefill failed: " << e.display() << "\n" << std::flush;
  } catch (const std::exception& e) {
    err << "samplefill failed: " << e.what() << "\n" << std::flush;
  }
  return 1;
}

int run_and_report(const std::vector<std::string>& args, std::string_view program, std::ostream& out, std::ostream& err,
                   const TagSource& make_tag) {
  auto parsed = parse_args(args, program);
  if (auto* exit = std::get_if<CliExit>(&parsed)) {
    out << exit->out << std::flush;
    err << exit->err << std::flush;
    return exit->status;
  }
  return run_generator(std::get<GeneratorOptions>(parsed), out, err, make_tag);
}

int samplefill_main(int argc, char** argv) {
  log::set_filter("off");
  // SQLite's allocation statistics take a global lock around every allocation; the generator reads none
  // of them. This must precede the first use of SQLite in the process (later it is refused, harmlessly).
  sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  std::string program = argc > 0 ? argv[0] : "samplefill";

  std::optional<asio::thread_pool> runtime;
  try {
    runtime.emplace();
  } catch (const std::exception& e) {
    std::cerr << "Failed building the Runtime: " << e.what() << "\n";
    return 101;
  }
  std::packaged_task<int()> task([&] { return run_and_report(args, program, std::cout, std::cerr); });
  auto status = task.get_future();
  asio::post(*runtime, std::ref(task));
  int code = status.get();
  runtime->join();
  return code;
}

}  // namespace varno::samplefill
