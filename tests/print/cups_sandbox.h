// A private CUPS server for tests and benchmarks: cupsd started in the foreground with its own
// configuration, spool and log folders under a temporary folder, listening on a domain socket there, with
// CUPS_SERVER pointing libcups (and lpadmin) at it. Also a loopback listener that plays the printer.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace varno::test {

inline constexpr const char* kCupsd = "/usr/sbin/cupsd";

class CupsSandbox {
 public:
  static bool available() { return access(kCupsd, X_OK) == 0 && access("/usr/sbin/lpadmin", X_OK) == 0; }

  // `dir` must exist; cupsd's backends run as the lp user, so the folder is opened for traversal.
  explicit CupsSandbox(const std::filesystem::path& dir) : dir_(dir / "cups") {
    namespace fs = std::filesystem;
    for (const char* sub : {"root", "spool/tmp", "log", "cache", "state"}) fs::create_directories(dir_ / sub);
    chmod(dir.c_str(), 0755);
    chmod(dir_.c_str(), 0755);
    socket_ = (dir_ / "cups.sock").string();
    write(dir_ / "cupsd.conf",
          "Listen " + socket_ +
              "\nLogLevel warn\nWebInterface No\nBrowsing No\nMaxJobs 0\n"
              "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
              "<Policy default>\n  <Limit All>\n    Order allow,deny\n    Allow all\n  </Limit>\n</Policy>\n");
    const std::string d = dir_.string();
    write(dir_ / "cups-files.conf", "ServerRoot " + d + "/root\nRequestRoot " + d + "/spool\nTempDir " + d +
                                        "/spool/tmp\nCacheDir " + d + "/cache\nStateDir " + d + "/state\nAccessLog " +
                                        d + "/log/access_log\nErrorLog " + d + "/log/error_log\nPageLog " + d +
                                        "/log/page_log\nSystemGroup root\nSandboxing Relaxed\n");
    const std::string conf = (dir_ / "cupsd.conf").string(), files = (dir_ / "cups-files.conf").string();
    pid_ = fork();
    if (pid_ == 0) {
      int null = open("/dev/null", O_RDWR);
      dup2(null, 0), dup2(null, 1), dup2(null, 2);
      execl(kCupsd, kCupsd, "-f", "-c", conf.c_str(), "-s", files.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    if (pid_ < 0) throw std::runtime_error("fork failed");
    setenv("CUPS_SERVER", socket_.c_str(), 1);
    for (int i = 0; i < 200 && !accepting(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (!accepting()) {
      stop();
      throw std::runtime_error("cupsd did not start; see " + d + "/log/error_log");
    }
  }
  ~CupsSandbox() { stop(); }
  CupsSandbox(const CupsSandbox&) = delete;
  CupsSandbox& operator=(const CupsSandbox&) = delete;

  // A raw queue whose device is the given loopback port.
  void add_raw_queue(const std::string& name, int port) {
    run("/usr/sbin/lpadmin -p '" + name + "' -E -v socket://127.0.0.1:" + std::to_string(port) + " -m raw");
  }
  void reject(const std::string& name) { run("/usr/sbin/cupsreject '" + name + "'"); }
  const std::string& socket_path() const { return socket_; }
  std::string error_log() const {
    std::ifstream in(dir_ / "log" / "error_log");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

 private:
  void stop() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
  }
  static void write(const std::filesystem::path& p, const std::string& text) { std::ofstream(p) << text; }
  static void run(const std::string& command) {
    if (std::system((command + " >/dev/null 2>&1").c_str()) != 0) throw std::runtime_error("failed: " + command);
  }
  bool accepting() const {
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    socket_.copy(addr.sun_path, sizeof addr.sun_path - 1);
    bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    close(fd);
    return ok;
  }

  std::filesystem::path dir_;
  std::string socket_;
  pid_t pid_ = -1;
};

// A listening TCP socket on 127.0.0.1 at a free port; throws when it cannot listen.
inline int listen_on_loopback(int& port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 8) != 0) {
    close(fd);
    throw std::runtime_error("cannot listen on 127.0.0.1");
  }
  socklen_t len = sizeof addr;
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  port = ntohs(addr.sin_port);
  return fd;
}

// A TCP listener on 127.0.0.1 that records what each connection sends until it closes.
class LoopbackPrinter {
 public:
  LoopbackPrinter() {
    fd_ = listen_on_loopback(port_);
    thread_ = std::thread([this] { serve(); });
  }
  ~LoopbackPrinter() {
    stop_ = true;
    thread_.join();
    close(fd_);
  }
  int port() const { return port_; }

  // The next non-empty delivery, waiting at most `limit` for it.
  std::optional<std::string> next(std::chrono::seconds limit) {
    std::unique_lock lock(mu_);
    if (!cv_.wait_for(lock, limit, [&] { return taken_ < deliveries_.size(); })) return std::nullopt;
    return deliveries_[taken_++];
  }

 private:
  void serve() {
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      int c = accept(fd_, nullptr, nullptr);
      if (c < 0) continue;
      std::string data;
      char buf[65536];
      ssize_t n;
      while ((n = read(c, buf, sizeof buf)) > 0) data.append(buf, static_cast<std::size_t>(n));
      close(c);
      if (data.empty()) continue;
      std::lock_guard lock(mu_);
      deliveries_.push_back(std::move(data));
      cv_.notify_all();
    }
  }

  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_ = false;
  std::thread thread_;
  std::mutex mu_;
  std::condition_variable cv_;
  std::vector<std::string> deliveries_;
  std::size_t taken_ = 0;
};

}  // namespace varno::test
