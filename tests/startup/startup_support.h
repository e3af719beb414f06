// Small helpers shared by the start-up tests: databases made to order in a temporary folder, reading
// them back, file bytes, and environment variables set for one test.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/command_table.h"
#include "app/startup.h"
#include "db/init.h"
#include "db/migrations.h"
#include "db/sqlite.h"
#include "support/fixture.h"

namespace varno::test {

// One start through the setup hook, with $XDG_DATA_HOME at root/xdg/data and $HOME at root/home (so the
// data folder is root/xdg/data/kz.varno.pos); answers the AppState it registered, its pool still open, or
// null.
inline std::shared_ptr<AppState> start_under(const std::filesystem::path& root, cmd::AppHandle& app) {
  Dispatcher d(command_registry());
  setup_hook(app, d, DataDirSources{(root / "xdg" / "data").string(), (root / "home").string()});
  return d.app_state();
}

// The program started through its setup hook on the data folder under `root` (as start_under), with a
// dispatcher and a session of its own that live as long as it; its pool is closed at the end.
class Running {
 public:
  explicit Running(const std::filesystem::path& root) {
    dispatcher_.manage_session(session_);
    dispatcher_.set_app_handle(&app_);
    started_ =
        setup_hook(app_, dispatcher_, DataDirSources{(root / "xdg" / "data").string(), (root / "home").string()});
  }
  ~Running() {
    if (auto state = dispatcher_.app_state()) state->pool->close_and_wait();
    wait_for_kept_totals();
  }
  bool started() const { return started_; }
  ScriptedApp& app() { return app_; }
  void login_as(const std::string& user_id) { session_->set(user_id); }
  Answer call(const std::string& name, const nlohmann::json& args = nlohmann::json::object()) {
    return parse_answer(dispatcher_.call(name, args));
  }

 private:
  ScriptedApp app_;
  Dispatcher dispatcher_{command_registry()};
  std::shared_ptr<cmd::SessionState> session_ = std::make_shared<cmd::SessionState>();
  bool started_ = false;
};

// A database at the current schema (or at its first `migrations` migrations) with one user named `name`.
inline void make_database(const std::string& path, const std::string& name, std::size_t migrations = 0) {
  std::shared_ptr<db::Pool> pool;
  if (migrations == 0) {
    pool = db::init_database(path);
  } else {
    pool = db::Pool::open(path);
    std::vector<db::Migration> first(db::migrations().begin(), db::migrations().begin() + migrations);
    db::run_migrations(*pool, first);
  }
  pool->acquire()->execute("INSERT INTO users (id, name, role, pin_hash) VALUES (?, ?, 'owner', '')",
                           "01J0000000000000000000USER", name);
  pool->close();
}

// Runs SQL on the file with foreign keys off (to make damaged databases).
inline void tamper(const std::string& path, const std::string& script) {
  auto conn = db::Connection::open(path, false);
  conn->exec_script("PRAGMA foreign_keys = OFF;");
  conn->exec_script(script);
}

// First column of the first row, as text.
inline std::string query_text(const std::string& path, const std::string& sql) {
  auto conn = db::Connection::open(path, false);
  auto st = conn->prepare(sql);
  return st.step() ? st.text(0) : "";
}

inline std::string file_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_file(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Names in `dir` that begin with `prefix`, sorted.
inline std::vector<std::string> names_with_prefix(const std::filesystem::path& dir, const std::string& prefix) {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    auto n = e.path().filename().string();
    if (n.rfind(prefix, 0) == 0) out.push_back(n);
  }
  std::sort(out.begin(), out.end());
  return out;
}

// Sets (or, with nullopt, unsets) an environment variable for the guard's lifetime.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      setenv(name, value->c_str(), 1);
    else
      unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

}  // namespace varno::test
