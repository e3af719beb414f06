// The first stock list and catalog after the PIN: on an existing database (one made by
// bench/make_databases.sh), the pool is opened as the program opens it and the start-up's background build
// of what it keeps in memory (build_kept_totals) begins; a person who logs in a chosen time later asks for
// get_stock_levels and get_products through the real dispatcher. Each moment opens a pool of its own, so
// each starts with nothing built. Beside them: the same first calls with nothing built at start (what the
// first login paid before), and the floor, the same calls once everything is built. With --backup the
// daily backup's snapshot runs from the start too, as it does at start-up. The file is not written to
// (the snapshot goes to a temporary folder).
// Usage: first_reads_bench <db file> [--at 0.5,1,1.5,2] [--backup]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/command_table.h"
#include "app/startup.h"
#include "cmd/dispatcher.h"
#include "cmd/session_state.h"
#include "core/log.h"
#include "core/ulid.h"
#include "db/init.h"
#include "modules/backup/snapshot.h"
#include "timing.h"

namespace {

using varno::bench::Clock;
using varno::bench::load_average;
using varno::bench::ms_since;
namespace fs = std::filesystem;

// A pool on the file with the owner logged in, as after the PIN.
struct Opened {
  std::shared_ptr<varno::AppState> state = std::make_shared<varno::AppState>();
  std::shared_ptr<varno::cmd::SessionState> session = std::make_shared<varno::cmd::SessionState>();
  varno::Dispatcher dispatcher{varno::command_registry()};

  explicit Opened(const std::string& path) {
    state->db_path = path;
    state->pool = varno::db::init_database(path);
    auto conn = state->pool->acquire();
    auto st = conn->prepare("SELECT id FROM users ORDER BY role = 'owner' DESC, id LIMIT 1");
    if (!st.step()) throw std::runtime_error("the database has no user");
    session->set(st.text(0));
    dispatcher.manage_session(session);
    dispatcher.manage_app_state(state);
  }
  ~Opened() { state->pool->close_and_wait(); }
  double timed(const char* command) {
    auto t0 = Clock::now();
    if (!dispatcher.call(command).ok) throw std::runtime_error(std::string(command) + " failed");
    return ms_since(t0);
  }
};

}  // namespace

int main(int argc, char** argv) {
  std::string path;
  std::vector<double> at = {0.5, 1, 1.5, 2};
  bool backup = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--at") == 0 && i + 1 < argc) {
      at.clear();
      std::stringstream list(argv[++i]);
      for (std::string item; std::getline(list, item, ',');) at.push_back(std::atof(item.c_str()));
    } else if (std::strcmp(argv[i], "--backup") == 0) {
      backup = true;
    } else if (argv[i][0] != '-' && path.empty()) {
      path = argv[i];
    } else {
      path.clear();
      break;
    }
  }
  if (path.empty() || !fs::exists(path) || at.empty()) {
    std::fprintf(stderr, "usage: %s <db file> [--at 0.5,1,1.5,2] [--backup]\n", argv[0]);
    return 2;
  }
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  varno::log::set_filter("error");
  const fs::path tmp = fs::temp_directory_path() / ("varno-first-reads-" + varno::new_ulid());
  fs::create_directories(tmp);
  int code = 0;
  try {
    std::printf("database: %s; load average at the start %s%s\n", path.c_str(), load_average().c_str(),
                backup ? "; the start-up backup's snapshot runs from the start" : "");
    double cold_stock = 0, cold_products = 0, floor_stock = 0, floor_products = 0;
    {
      Opened o(path);
      cold_stock = o.timed("get_stock_levels");
      cold_products = o.timed("get_products");
      floor_stock = o.timed("get_stock_levels");
      floor_products = o.timed("get_products");
    }
    std::printf("nothing built at start, first calls: get_stock_levels %.1f ms, get_products %.1f ms\n", cold_stock,
                cold_products);
    std::printf("floor, once built: get_stock_levels %.1f ms, get_products %.1f ms\n\n", floor_stock, floor_products);
    std::printf("%10s %22s %18s %14s\n", "login at s", "first get_stock_levels", "first get_products", "snapshot ms");
    for (std::size_t k = 0; k < at.size(); ++k) {
      Opened o(path);
      auto started = Clock::now();
      varno::build_kept_totals(o.state->pool);
      std::future<double> snapshot;
      if (backup)
        snapshot = std::async(std::launch::async, [&, k] {
          std::string target = (tmp / ("backup-" + std::to_string(k) + ".db")).string();
          varno::backup::create_backup(*o.state->pool, path, target);
          fs::remove(target);
          return ms_since(started);
        });
      std::this_thread::sleep_until(started +
                                    std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(at[k])));
      double stock = o.timed("get_stock_levels");
      double products = o.timed("get_products");
      double snap = snapshot.valid() ? snapshot.get() : 0;
      std::printf("%10.1f %22.1f %18.1f %14.0f\n", at[k], stock, products, snap);
    }
    std::printf("load average at the end %s\n", load_average().c_str());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "first_reads_bench: %s\n", e.what());
    code = 1;
  }
  fs::remove_all(tmp);
  return code;
}
