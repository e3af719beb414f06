// shell_figures: the desktop shell's figures. Prints the time from process start to "AppState
// initialized" (new database, and a copy of a 250,000-sale one when given, opened once before the timed
// starts so that its read indexes exist), the time to serve the index script from the asset table, and the
// resident memory of the idle window (varno and its WebKit processes). Needs an X display: run it under
// `xvfb-run -a`.
//   shell_figures [--large-db <file>] [--runs N]     (default large db: $BENCH_DATA/large.db if present)
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/asset_server.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double ms_since(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

struct Run {
  pid_t pid = -1;
  double ready_ms = -1;  // process start to "AppState initialized"
  std::string output;    // what it wrote until then
};

// Starts varno with its data under `root` and waits for "AppState initialized" on its standard output.
Run start_varno(const fs::path& root) {
  int out[2];
  if (pipe(out) != 0) return {};
  const auto t0 = Clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    close(out[1]);
    setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    setenv("HOME", (root / "home").c_str(), 1);
    setenv("NO_COLOR", "1", 1);
    execl(VARNO_BIN, VARNO_BIN, static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out[1]);
  Run run{pid, -1, {}};
  std::string& seen = run.output;
  char buf[4096];
  ssize_t n;
  while ((n = read(out[0], buf, sizeof buf)) > 0) {
    seen.append(buf, static_cast<size_t>(n));
    if (seen.find("AppState initialized") != std::string::npos) {
      run.ready_ms = ms_since(t0);
      break;
    }
  }
  // Keep draining so the program never blocks on a full pipe.
  std::thread([fd = out[0]] {
    char b[4096];
    while (read(fd, b, sizeof b) > 0) {
    }
    close(fd);
  }).detach();
  return run;
}

void stop(pid_t pid) {
  kill(pid, SIGTERM);
  int status;
  waitpid(pid, &status, 0);
}

long status_kb(pid_t pid, const char* file, const char* key) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/" + file);
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + std::string(key).size());
  return 0;
}

std::vector<pid_t> with_descendants(pid_t root) {
  std::vector<pid_t> all{root};
  for (std::size_t i = 0; i < all.size(); ++i) {
    for (const auto& e : fs::directory_iterator("/proc")) {
      const std::string name = e.path().filename();
      if (name.find_first_not_of("0123456789") != std::string::npos) continue;
      std::ifstream stat(e.path() / "stat");
      std::string s;
      std::getline(stat, s);
      auto close_paren = s.rfind(')');
      if (close_paren == std::string::npos) continue;
      std::istringstream rest(s.substr(close_paren + 2));
      char state;
      pid_t ppid;
      rest >> state >> ppid;
      if (ppid == all[i]) all.push_back(std::stoi(name));
    }
  }
  return all;
}

std::string comm(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
  std::string s;
  std::getline(in, s);
  return s;
}

fs::path bench_root(const std::string& name) {
  return fs::temp_directory_path() / ("varno-bench-" + std::to_string(getpid()) + "-" + name);
}

// Puts a copy of `db` where varno under `root` finds its database.
void place_database(const fs::path& db, const fs::path& root) {
  const fs::path dir = root / "data" / "kz.varno.pos";
  fs::create_directories(dir);
  fs::copy_file(db, dir / "varno.db", fs::copy_options::overwrite_existing);
  // A database in write-ahead mode keeps part of its rows beside it.
  if (fs::exists(db.string() + "-wal"))
    fs::copy_file(db.string() + "-wal", dir / "varno.db-wal", fs::copy_options::overwrite_existing);
}

// A file made elsewhere may lack the read indexes, which varno builds once at its first start on it (seconds
// on a large file). One untimed start under `root` does that, so the timed starts are the everyday ones.
fs::path opened_once(const fs::path& db, const fs::path& root) {
  fs::create_directories(root / "home");
  place_database(db, root);
  Run run = start_varno(root);
  if (run.pid > 0) stop(run.pid);
  return root / "data" / "kz.varno.pos" / "varno.db";
}

double startup(std::optional<fs::path> db, int runs, bool report_memory) {
  std::vector<double> times;
  const fs::path prepared = bench_root("prepared");
  if (db) db = opened_once(*db, prepared);
  for (int i = 0; i < runs; ++i) {
    const fs::path root = bench_root(std::to_string(i));
    fs::create_directories(root / "home");
    if (db) place_database(*db, root);
    Run run = start_varno(root);
    if (run.ready_ms < 0) {
      std::printf("  run %d: no \"AppState initialized\"; it wrote:\n%s\n", i + 1, run.output.c_str());
    } else {
      times.push_back(run.ready_ms);
    }
    if (report_memory && i == runs - 1 && run.pid > 0) {
      std::this_thread::sleep_for(std::chrono::seconds(5));  // the page loaded, nothing happening
      long rss = 0, pss = 0;
      for (pid_t p : with_descendants(run.pid)) {
        const long r = status_kb(p, "status", "VmRSS:"), s = status_kb(p, "smaps_rollup", "Pss:");
        std::printf("  idle %-22s RSS %7.1f MB  PSS %7.1f MB\n", comm(p).c_str(), r / 1024.0, s / 1024.0);
        rss += r;
        pss += s;
      }
      std::printf("  idle window total       RSS %7.1f MB  PSS %7.1f MB (goal: under 200 MB)\n", rss / 1024.0,
                  pss / 1024.0);
    }
    if (run.pid > 0) stop(run.pid);
    fs::remove_all(root);
  }
  fs::remove_all(prepared);
  return median(times);
}

void serve_index_script() {
  auto index = varno::platform::serve("/");
  std::smatch m;
  if (!index || !std::regex_search(index->body, m, std::regex(R"((/assets/index-[\w-]+\.js))"))) {
    std::printf("serve: no index script in the entry document\n");
    return;
  }
  const std::string path = m[1].str();
  constexpr int kRounds = 200;
  std::vector<double> us;
  std::size_t bytes = 0;
  for (int i = 0; i < kRounds; ++i) {
    const auto t0 = Clock::now();
    auto file = varno::platform::serve(path);
    us.push_back(ms_since(t0) * 1000);
    bytes = file ? file->body.size() : 0;
  }
  std::printf("serve %s (%zu bytes, decompressed per request): median %.0f µs over %d requests\n", path.c_str(), bytes,
              median(us), kRounds);
}

}  // namespace

int main(int argc, char** argv) {
  std::optional<fs::path> large;
  int runs = 5;
  if (const char* data = std::getenv("BENCH_DATA"); data && fs::exists(fs::path(data) / "large.db"))
    large = fs::path(data) / "large.db";
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    if (a == "--large-db") large = argv[i + 1];
    if (a == "--runs") runs = std::max(1, std::atoi(argv[i + 1]));
  }
  if (!std::getenv("DISPLAY")) {
    std::fprintf(stderr, "shell_figures needs a display: run it under xvfb-run -a\n");
    return 2;
  }
  serve_index_script();
  std::printf("start to \"AppState initialized\", new database: median %.0f ms over %d runs (goal: under 300 ms)\n",
              startup(std::nullopt, runs, true), runs);
  if (large && fs::exists(*large))
    std::printf("start to \"AppState initialized\", %s: median %.0f ms over %d runs\n", large->c_str(),
                startup(large, runs, false), runs);
  else
    std::printf("no large database given (--large-db, or $BENCH_DATA/large.db from bench/make_databases.sh)\n");
  return 0;
}
