// The program's resident memory after each report over the whole range of a database's sales, on a private
// copy of the file as it is and on one whose header suggests a page cache of two billion pages (PRAGMA
// default_cache_size, which SQLite gives every connection that sets none of its own). Each copy is opened
// as the program opens it, in a process of its own started fresh for every run, the two alternating; the
// reports run one after another through the real dispatcher. Prints, per report, the median resident size
// on each copy and their difference (and every run's figure), then the largest difference.
// Usage: bench_report_memory <db file> [--runs N]   (default 3 runs of each copy)
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "bench_support.h"
#include "memory.h"
#include "reports/cases.h"

namespace {

using namespace varno::bench;
using namespace varno::bench::reports;

constexpr const char* kPlanted = "PRAGMA default_cache_size = 2000000000";

std::string label_of(const Case& c) { return c.command + (c.variant == "-" ? "" : " " + c.variant); }

// In a child process: the reports on `path` in order, each followed by "<label>\t<resident MB>" on `out`.
[[noreturn]] void measure(const std::string& path, int out) {
  int code = 0;
  try {
    Shop shop(path, "wal");
    const Sample sample = sample_of(shop.pool());
    FILE* lines = fdopen(out, "w");
    std::fprintf(lines, "opened\t%lld\n", resident_memory_mb());
    for (const auto& c : make_cases({{"whole", sample.all}})) {
      shop.call(c.command, c.args);
      std::fprintf(lines, "%s\t%lld\n", label_of(c).c_str(), resident_memory_mb());
    }
    std::fclose(lines);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_report_memory: %s\n", e.what());
    code = 1;
  }
  std::fflush(stderr);
  _exit(code);
}

// One run on `path` in a fresh process: the resident size after each step, in order.
std::vector<std::pair<std::string, long long>> run_once(const std::string& path) {
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) throw std::runtime_error("pipe failed");
  const pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    ::close(pipe_fds[0]);
    measure(path, pipe_fds[1]);
  }
  ::close(pipe_fds[1]);
  std::string text;
  char buf[4096];
  for (ssize_t n; (n = ::read(pipe_fds[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<std::size_t>(n));
  ::close(pipe_fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("a measuring run failed");
  std::vector<std::pair<std::string, long long>> steps;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t tab = text.find('\t', at), end = text.find('\n', at);
    steps.emplace_back(text.substr(at, tab - at), std::atoll(text.c_str() + tab + 1));
    at = end + 1;
  }
  return steps;
}

long long median(std::vector<long long> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  std::string db_file;
  int runs = 3;
  return bench_main(
      argc, argv, "bench_report_memory", "<db file> [--runs N]", db_file,
      [&](BenchArgs& a) {
        if (!a.with_value("--runs")) return false;
        runs = std::atoi(a.value());
        return true;
      },
      [&] { return runs > 0; },
      [&] {
        const TempCopy clean(db_file), planted(db_file);
        {
          sqlite3* raw = nullptr;
          if (sqlite3_open(planted.path().c_str(), &raw) != SQLITE_OK ||
              sqlite3_exec(raw, kPlanted, nullptr, nullptr, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string("could not plant the cache size: ") + sqlite3_errmsg(raw));
          sqlite3_close(raw);
        }
        std::printf("%s, %d runs of each copy, alternating; planted: %s\n", db_file.c_str(), runs, kPlanted);
        std::vector<std::string> order;
        std::map<std::string, std::vector<long long>> on_clean, on_planted;
        for (int run = 0; run < runs; ++run)
          for (const bool plant : {false, true})
            for (const auto& [step, mb] : run_once(plant ? planted.path() : clean.path())) {
              if (std::find(order.begin(), order.end(), step) == order.end()) order.push_back(step);
              (plant ? on_planted : on_clean)[step].push_back(mb);
            }
        auto runs_of = [](const std::vector<long long>& v) {
          std::string out;
          for (long long mb : v) out += (out.empty() ? "" : "/") + std::to_string(mb);
          return out;
        };
        std::printf("%-32s %12s %12s %10s   %s\n", "after", "clean MB", "planted MB", "diff MB",
                    "every run, clean | planted");
        long long worst = 0;
        for (const auto& step : order) {
          const long long a = median(on_clean[step]), b = median(on_planted[step]);
          worst = std::max(worst, std::llabs(b - a));
          std::printf("%-32s %12lld %12lld %+10lld   %s | %s\n", step.c_str(), a, b, b - a,
                      runs_of(on_clean[step]).c_str(), runs_of(on_planted[step]).c_str());
        }
        std::printf("largest difference: %lld MB\n", worst);
        return 0;
      });
}
