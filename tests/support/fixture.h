// Shared test fixtures: a temporary folder, a real database initialised in it, the real dispatcher with
// AppState and SessionState registered, a scripted shell, and small helpers to read answers.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cmd/dispatcher.h"
#include "cmd/session_state.h"
#include "platform/app_handle.h"

namespace varno::test {

// A fresh folder under the system temp dir, removed with everything in it at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// The process's time zone set to `tz` (TZ, then tzset) while alive; the zone it had before comes back after.
class ScopedZone {
 public:
  explicit ScopedZone(const char* tz);
  ~ScopedZone();
  ScopedZone(const ScopedZone&) = delete;
  ScopedZone& operator=(const ScopedZone&) = delete;

 private:
  std::optional<std::string> saved_;
};

// Dialogs that answer from a script and record what they were asked.
class ScriptedDialogs : public platform::Dialogs {
 public:
  struct Shown {
    std::string title, text;
    platform::MessageKind kind;
  };
  void show_message(const std::string& title, const std::string& text, platform::MessageKind kind,
                    std::function<void()> on_closed) override;
  std::optional<std::filesystem::path> save_file(const std::string& title, const std::string& default_name,
                                                 const std::vector<platform::FileFilter>& filters) override;
  std::optional<std::filesystem::path> open_file(const std::string& title,
                                                 const std::vector<platform::FileFilter>& filters) override;

  // Answers for the next save/open dialogs, in order; nullopt means the user cancelled.
  std::vector<std::optional<std::filesystem::path>> answers;
  std::vector<Shown> shown;
  std::vector<std::string> file_dialog_titles;
  bool close_messages_at_once = true;
  std::vector<std::function<void()>> pending_close;

 private:
  std::mutex mu_;
  std::optional<std::filesystem::path> next_answer();
};

class ScriptedApp : public platform::AppHandle {
 public:
  platform::Dialogs& dialogs() override { return scripted_dialogs; }
  void exit(int code) override { exit_code = code; }
  void restart() override { ++restarts; }
  void notify_page(const std::string& notice) override { notices.push_back(notice); }

  ScriptedDialogs scripted_dialogs;
  std::optional<int> exit_code;
  int restarts = 0;
  std::vector<std::string> notices;
};

// A parsed answer of a command call.
struct Answer {
  bool ok;
  nlohmann::json value;  // the result, or the error value (object or string)

  // For a rejected call with an AppError: its "type" and "message"; empty otherwise.
  std::string error_type() const;
  std::string error_message() const;
  // For a rejected call with a plain text.
  std::string error_text() const;
};
Answer parse_answer(const Reply& reply);

// A real database file in a temporary folder, initialised with every migration, and a dispatcher over it.
class DbFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  Answer call(const std::string& name, const nlohmann::json& args = nlohmann::json::object());
  // Run SQL directly (fixtures); throws on failure.
  void sql(const std::string& script);
  // First column of the first row as text ("" when NULL or no row).
  std::string scalar(const std::string& query);
  std::int64_t count(const std::string& table_or_query);

  // Insert a user row directly and answer its id.
  std::string add_user(const std::string& name, const std::string& role, const std::string& pin_hash = "");
  // Make this user the logged-in one (as a successful login would).
  void login_as(const std::optional<std::string>& user_id);

  std::unique_ptr<TempDir> dir_;
  std::string db_path_;
  std::shared_ptr<AppState> state_;
  std::shared_ptr<cmd::SessionState> session_;
  ScriptedApp app_;
  std::unique_ptr<Dispatcher> dispatcher_;
};

}  // namespace varno::test
