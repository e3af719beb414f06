// run() with a scripted shell: the log filter and colour from the environment, the lines of a successful
// start in order, the states reached through the shell's command entry, and the exit code of a failed start.
#include <gtest/gtest.h>

#include <future>
#include <mutex>

#include "app/run.h"
#include "app/startup.h"
#include "core/log.h"
#include "startup/startup_support.h"
#include "support/fixture.h"

namespace varno {
namespace {

namespace fs = std::filesystem;
using test::ScopedEnv;

class Run : public ::testing::Test {
 protected:
  void SetUp() override {
    log::set_line_writer([this](std::string_view line) {
      std::lock_guard lk(mu_);
      lines_.emplace_back(line);
    });
  }
  void TearDown() override {
    log::set_line_writer(nullptr);
    log::set_filter("info");
    log::set_color(false);
  }

  // Runs the program with a shell that runs the setup hook, calls `command` through the command entry and
  // ends with the exit code the start asked for.
  int run_program(std::vector<std::string> args = {}, const std::string& command = "get_users") {
    std::vector<std::string> argv_text{"varno"};
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argv_text) argv.push_back(a.data());
    argv.push_back(nullptr);
    return run(static_cast<int>(argv_text.size()), argv.data(), [&](int, char**, ShellOptions o) {
      automation_ = o.automation;
      test::ScriptedApp app;
      app.scripted_dialogs.close_messages_at_once = !window_closed_first_;
      o.setup(app);
      shown_ = app.scripted_dialogs.shown;
      std::promise<Reply> done;
      bool found = o.invoke(command, cmd::Payload::from_json(nlohmann::json::object()),
                            [&done](Reply r) { done.set_value(std::move(r)); });
      reply_ = found ? done.get_future().get() : Reply{false, ""};
      // Closing the window ends the event loop with 0 unless an exit was asked for first.
      return app.exit_code.value_or(0);
    });
  }

  std::vector<std::string> lines() {
    std::lock_guard lk(mu_);
    return lines_;
  }
  // Index of the first line holding `text`, or -1.
  long line_with(const std::string& text) {
    auto all = lines();
    for (std::size_t i = 0; i < all.size(); ++i)
      if (all[i].find(text) != std::string::npos) return static_cast<long>(i);
    return -1;
  }

  test::TempDir tmp_;
  ScopedEnv xdg_{"XDG_DATA_HOME", (tmp_ / "data").string()};
  ScopedEnv log_level_{"LOG_LEVEL", std::nullopt};
  ScopedEnv spdlog_level_{"SPDLOG_LEVEL", std::nullopt};
  ScopedEnv no_color_{"NO_COLOR", "1"};
  std::mutex mu_;
  std::vector<std::string> lines_;
  bool automation_ = false;
  bool window_closed_first_ = false;  // the user closes the window, not the error dialog
  std::vector<test::ScriptedDialogs::Shown> shown_;
  Reply reply_;
};

TEST_F(Run, ASuccessfulStartLogsInOrderAndServesCommands) {
  EXPECT_EQ(run_program(), 0);
  auto all = lines();
  ASSERT_FALSE(all.empty());
  EXPECT_NE(all[0].find(" INFO varno_lib: Starting Varno v0.1.0"), std::string::npos) << all[0];
  long init = line_with("varno_lib::db: Database initialized successfully");
  long ready = line_with(" INFO varno_lib: AppState initialized");
  EXPECT_GT(init, 0);
  EXPECT_GT(ready, init);
  EXPECT_EQ(line_with("DEBUG"), -1);
  EXPECT_TRUE(fs::exists(tmp_ / "data" / "kz.varno.pos" / "varno.db"));
  ASSERT_TRUE(reply_.ok) << reply_.json;
  EXPECT_EQ(nlohmann::json::parse(reply_.json)[0]["name"], "Владелец");
  EXPECT_FALSE(automation_);
}

TEST_F(Run, AFailedStartExitsWithOneAndRegistersNoAppState) {
  test::write_file(tmp_ / "data", "a file where the folder should be");
  EXPECT_EQ(run_program(), 1);
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(shown_[0].title, "Varno — ошибка запуска");
  EXPECT_EQ(reply_.json, "\"state not managed for field `state` on command `get_users`\"");
  EXPECT_GT(line_with("ERROR varno_lib: [FIX:startup] initialization failed"), 0);
  EXPECT_EQ(line_with("AppState initialized"), -1);

  window_closed_first_ = true;
  EXPECT_EQ(run_program(), 1);
}

TEST_F(Run, TheSessionStateExistsEvenAfterAFailedStart) {
  test::write_file(tmp_ / "data", "x");
  EXPECT_EQ(run_program({}, "logout"), 1);
  EXPECT_TRUE(reply_.ok) << reply_.json;
}

TEST_F(Run, PassesTheAutomationFlag) {
  run_program({"--automation"});
  EXPECT_TRUE(automation_);
}

struct FilterCase {
  const char* name;
  std::optional<std::string> log_level, spdlog_level;
  bool info, debug;
};

TEST_F(Run, TheLogFilterComesFromLogLevelThenSpdlogLevelThenInfo) {
  const FilterCase cases[] = {
      {"log_level_debug", "debug", "error", true, true},
      {"spdlog_level_used_without_log_level", std::nullopt, "warn", false, false},
      {"spdlog_level_debug", std::nullopt, "debug", true, true},
      {"target_directive", "varno_lib=debug,varno_lib::db=off", std::nullopt, true, true},
      {"both_unusable", "verbose=please", "%%%", true, false},
      {"both_absent", std::nullopt, std::nullopt, true, false},
      {"log_level_empty_writes_nothing", "", "debug", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedEnv a("LOG_LEVEL", c.log_level), b("SPDLOG_LEVEL", c.spdlog_level);
    // The start-up builds of the case before log when they end, under that case's filter.
    wait_for_kept_totals();
    {
      std::lock_guard lk(mu_);
      lines_.clear();
    }
    fs::remove_all(tmp_ / "data");
    EXPECT_EQ(run_program(), 0);
    EXPECT_EQ(line_with("Starting Varno v0.1.0") >= 0, c.info);
    EXPECT_EQ(line_with("DEBUG") >= 0, c.debug);
    if (c.debug) {
      EXPECT_EQ(line_with("varno_lib: App builder configured"), line_with("AppState initialized") + 1);
    }
    if (!c.info && !c.debug && c.log_level) {
      EXPECT_TRUE(lines().empty());
    }
  }
}

TEST_F(Run, ColourUnlessNoColorIsNonEmpty) {
  const std::pair<std::optional<std::string>, bool> cases[] = {
      {std::nullopt, true}, {"", true}, {"1", false}, {"\xd0\x94\xd0\xb0", false}, {"\xff", true}, {"1\xd0", true}};
  for (const auto& [value, coloured] : cases) {
    SCOPED_TRACE(value.value_or("<unset>"));
    ScopedEnv nc("NO_COLOR", value);
    {
      std::lock_guard lk(mu_);
      lines_.clear();
    }
    run_program();
    ASSERT_GE(line_with("Starting Varno v0.1.0"), 0);
    EXPECT_EQ(lines()[line_with("Starting Varno v0.1.0")].find("\x1b[") != std::string::npos, coloured);
  }
}

}  // namespace
}  // namespace varno
