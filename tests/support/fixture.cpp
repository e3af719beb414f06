// Implementation of the shared fixtures.
#include "support/fixture.h"

#include <cstdlib>
#include <ctime>
#include <random>

#include "app/command_table.h"
#include "core/ulid.h"
#include "db/init.h"

namespace varno::test {

namespace fs = std::filesystem;

namespace {
// Test databases live in memory-backed /dev/shm when there is one: SQLite's fsyncs on a real disk would
// make every fresh database cost most of a second. An explicit TMPDIR wins.
const bool kTmpChosen = [] {
  // Runs during static initialisation, ahead of the tests' first temp_directory_path(). The
  // error_code overload matters: an exception thrown here would end the process before main.
  std::error_code ec;
  if (!std::getenv("TMPDIR") && fs::is_directory("/dev/shm", ec)) setenv("TMPDIR", "/dev/shm", 0);
  return true;
}();
}  // namespace

ScopedZone::ScopedZone(const char* tz) {
  // Copied into a string because setenv may invalidate the pointer getenv returned.
  if (const char* saved = std::getenv("TZ")) saved_ = saved;
  setenv("TZ", tz, 1);
  tzset();
}

// A zone that was not set is unset again rather than set to empty, since an empty TZ means UTC and
// not the system's zone.
ScopedZone::~ScopedZone() {
  if (saved_)
    setenv("TZ", saved_->c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
}

TempDir::TempDir() {
  std::random_device rd;
  for (;;) {
    path_ = fs::temp_directory_path() / ("varno-test-" + std::to_string(rd()) + std::to_string(rd()));
    // False means the name is already taken, so another is drawn; other failures throw, so the
    // loop cannot spin on an unwritable folder.
    if (fs::create_directory(path_)) break;
  }
}

TempDir::~TempDir() {
  std::error_code ec;
  // With the error_code overload a failed removal leaves files behind instead of throwing from a
  // destructor.
  fs::remove_all(path_, ec);
}

void ScriptedDialogs::show_message(const std::string& title, const std::string& text, platform::MessageKind kind,
                                   std::function<void()> on_closed) {
  {
    std::lock_guard lk(mu_);
    shown.push_back({title, text, kind});
    if (!close_messages_at_once) {
      pending_close.push_back(std::move(on_closed));
      return;
    }
  }
  // Called after the lock is released, because the callback may open another dialog and the mutex
  // is not recursive.
  if (on_closed) on_closed();
}

// The caller must hold mu_. Save and open dialogs draw from the same queue, and an exhausted
// script counts as a cancel.
std::optional<fs::path> ScriptedDialogs::next_answer() {
  if (answers.empty()) return std::nullopt;
  auto a = answers.front();
  answers.erase(answers.begin());
  return a;
}

std::optional<fs::path> ScriptedDialogs::save_file(const std::string& title, const std::string&,
                                                   const std::vector<platform::FileFilter>&) {
  std::lock_guard lk(mu_);
  file_dialog_titles.push_back(title);
  return next_answer();
}

std::optional<fs::path> ScriptedDialogs::open_file(const std::string& title, const std::vector<platform::FileFilter>&) {
  std::lock_guard lk(mu_);
  file_dialog_titles.push_back(title);
  return next_answer();
}

// An error is either an object or a plain string; the accessors for one shape give "" for the
// other, and all of them do so for a successful answer.
std::string Answer::error_type() const {
  return (!ok && value.is_object() && value.contains("type")) ? value["type"].get<std::string>() : "";
}
std::string Answer::error_message() const {
  return (!ok && value.is_object() && value.contains("message")) ? value["message"].get<std::string>() : "";
}
std::string Answer::error_text() const { return (!ok && value.is_string()) ? value.get<std::string>() : ""; }

// Text that is not JSON throws here.
Answer parse_answer(const Reply& reply) { return Answer{reply.ok, nlohmann::json::parse(reply.json)}; }

void DbFixture::SetUp() {
  dir_ = std::make_unique<TempDir>();
  db_path_ = (dir_->path() / "varno.db").string();
  state_ = std::make_shared<AppState>();
  state_->db_path = db_path_;
  state_->pool = db::init_database(db_path_);
  // Shared with the dispatcher, so a later login_as reaches it without registering again.
  session_ = std::make_shared<cmd::SessionState>();
  dispatcher_ = std::make_unique<Dispatcher>(command_registry());
  dispatcher_->manage_session(session_);
  dispatcher_->manage_app_state(state_);
  dispatcher_->set_app_handle(&app_);
}

// Also runs after a SetUp that failed halfway, hence the null checks. The pool is closed before
// its folder is removed.
void DbFixture::TearDown() {
  dispatcher_.reset();
  if (state_ && state_->pool) state_->pool->close();
  state_.reset();
  dir_.reset();
}

Answer DbFixture::call(const std::string& name, const nlohmann::json& args) {
  return parse_answer(dispatcher_->call(name, args));
}

void DbFixture::sql(const std::string& script) {
  auto conn = state_->pool->acquire();
  conn->exec_script(script);
}

std::string DbFixture::scalar(const std::string& query) {
  auto conn = state_->pool->acquire();
  auto st = conn->prepare(query);
  if (!st.step() || st.is_null(0)) return "";
  return st.text(0);
}

// A space decides: "sales" becomes SELECT COUNT(*) FROM sales, while text with a space runs as it
// stands. A query giving no row or NULL makes stoll throw.
std::int64_t DbFixture::count(const std::string& what) {
  std::string q = what.find(' ') == std::string::npos ? "SELECT COUNT(*) FROM " + what : what;
  return std::stoll(scalar(q));
}

// Bypasses the commands, so `pin_hash` is stored exactly as given.
std::string DbFixture::add_user(const std::string& name, const std::string& role, const std::string& pin_hash) {
  std::string id = new_ulid();
  auto conn = state_->pool->acquire();
  conn->execute("INSERT INTO users (id, name, role, pin_hash) VALUES (?, ?, ?, ?)", id, name, role, pin_hash);
  return id;
}

// Does not look the user up, so an id without a row is accepted here.
void DbFixture::login_as(const std::optional<std::string>& user_id) { session_->set(user_id); }

}  // namespace varno::test
