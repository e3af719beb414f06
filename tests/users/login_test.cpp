// Login through the real dispatcher: the lockout ladder driven by an injected clock, the legacy hash
// upgrade, first PIN set-up, logout, and the session's serialisation.
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <future>
#include <map>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/log.h"
#include "core/time.h"
#include "db/pool.h"
#include "modules/session/checks.h"
#include "modules/users/pin.h"
#include "support/fixture.h"
#include "support/rollback_journal.h"

namespace varno::test {
namespace {

using nlohmann::json;

constexpr std::int64_t kT0 = 1'700'000'000;
constexpr const char* kWrongPin = "Неверный PIN-код";

class Login : public DbFixture {
 protected:
  void SetUp() override {
    DbFixture::SetUp();
    timeutil::set_clock_for_tests([this] { return now_.load(); });
    owner_ = add_user("Owner", "owner");
    sql("UPDATE users SET pin_hash = '" + users::hash_pin(owner_, "9999") + "' WHERE id = '" + owner_ + "'");
    cashier_ = add_user("Cashier", "cashier");
    sql("UPDATE users SET pin_hash = '" + users::hash_pin(cashier_, "1234") + "' WHERE id = '" + cashier_ + "'");
  }
  void TearDown() override {
    timeutil::set_clock_for_tests(nullptr);
    DbFixture::TearDown();
  }
  Answer auth(const std::string& id, const std::string& pin) {
    return call("authenticate", {{"userId", id}, {"pin", pin}});
  }
  std::string col(const std::string& column, const std::string& id) {
    return scalar("SELECT " + column + " FROM users WHERE id = '" + id + "'");
  }

  std::atomic<std::int64_t> now_{kT0};
  std::string owner_, cashier_;
};

// One cashier's attempts in order; the clock is kT0 + at. Before each row someone else is logged in, so
// every row also shows what a failed attempt does to the session.
TEST_F(Login, LockoutLadder) {
  struct Step {
    const char* name;
    std::int64_t at;
    bool right_pin;
    int times;
    const char* answer;  // "" = success, else the Validation message
    int count;           // pin_failed_count afterwards
    std::int64_t until;  // pin_locked_until - kT0 afterwards; -1 = NULL
  };
  const Step steps[] = {
      {"first_four_wrong", 0, false, 4, kWrongPin, 4, -1},
      {"fifth_locks_30", 0, false, 1, kWrongPin, 5, 30},
      {"right_pin_refused_while_locked", 1, true, 1, "TOO_MANY_ATTEMPTS:29", 5, 30},
      {"last_locked_second", 29, false, 1, "TOO_MANY_ATTEMPTS:1", 5, 30},
      {"deadline_second_unlocks_6_to_9", 30, false, 4, kWrongPin, 9, 30},
      {"tenth_locks_60", 30, false, 1, kWrongPin, 10, 90},
      {"locked_60", 31, false, 1, "TOO_MANY_ATTEMPTS:59", 10, 90},
      {"11_to_14", 90, false, 4, kWrongPin, 14, 90},
      {"fifteenth_locks_120", 90, false, 1, kWrongPin, 15, 210},
      {"16_to_19", 210, false, 4, kWrongPin, 19, 210},
      {"twentieth_locks_240", 210, false, 1, kWrongPin, 20, 450},
      {"21_to_24", 450, false, 4, kWrongPin, 24, 450},
      {"25th_hits_ceiling_300", 450, false, 1, kWrongPin, 25, 750},
      {"locked_300", 450, true, 1, "TOO_MANY_ATTEMPTS:300", 25, 750},
      {"26_to_29", 750, false, 4, kWrongPin, 29, 750},
      {"30th_stays_300", 750, false, 1, kWrongPin, 30, 1050},
      {"right_after_expiry_resets", 1050, true, 1, "", 0, -1},
      {"next_wrong_counts_one", 1050, false, 1, kWrongPin, 1, -1},
  };
  std::string prev_until;
  for (const auto& s : steps) {
    SCOPED_TRACE(s.name);
    now_ = kT0 + s.at;
    log::Capture cap;
    for (int i = 0; i < s.times; ++i) {
      login_as(owner_);
      Answer a = auth(cashier_, s.right_pin ? "1234" : "0000");
      if (*s.answer == '\0') {
        ASSERT_TRUE(a.ok) << a.value;
        EXPECT_EQ(a.value["id"], cashier_);
        EXPECT_EQ(session_->current(), cashier_);
      } else {
        EXPECT_EQ(a.error_type(), "Validation");
        EXPECT_EQ(a.error_message(), s.answer);
        EXPECT_EQ(session_->current(), std::nullopt);
      }
    }
    EXPECT_EQ(col("pin_failed_count", cashier_), std::to_string(s.count));
    std::string until = col("pin_locked_until", cashier_);
    EXPECT_EQ(until, s.until < 0 ? "" : std::to_string(kT0 + s.until));
    // A lockout that started in this row is announced once, with its length.
    auto started = cap.find("[FIX:security] PIN threshold reached — lockout started");
    if (until != prev_until && !until.empty()) {
      ASSERT_EQ(started.size(), 1u);
      EXPECT_EQ(*started[0].field("lockout_secs"), std::to_string(kT0 + s.until - now_));
    } else {
      EXPECT_TRUE(started.empty());
    }
    prev_until = until;
    // The countdown the login screen shows agrees with the blocked answer of the same second.
    Answer left = call("get_pin_lockout_remaining", {{"userId", cashier_}});
    ASSERT_TRUE(left.ok);
    EXPECT_EQ(left.value, s.until < 0 ? 0 : std::max<std::int64_t>(0, s.until - s.at));
  }
}

// A lockout made while the clock ran 400 days ahead: once the clock is set right, its first read, by the
// countdown or by an attempt, lowers it to the ladder's longest from then, so the countdown shown is the
// wait the next attempt meets: 300 s in all.
TEST_F(Login, ALockoutOutlivesNoClockCorrection) {
  constexpr std::int64_t kAhead = 400 * 24 * 3600;
  struct Step {
    const char* name;
    std::int64_t at;
    const char* command;  // "remaining" asks the countdown, "right" tries the right PIN
    json answer;          // the countdown's seconds, or the login's Validation message ("" = logged in)
    std::int64_t until;   // pin_locked_until - kT0 afterwards; -1 = NULL
  };
  const struct {
    const char* name;
    std::vector<Step> steps;
  } scenarios[] = {
      {"the countdown reads it first",
       {{"the countdown lowers it", 0, "remaining", 300, 300},
        {"and counts down from there", 120, "remaining", 180, 300},
        {"the attempt meets the wait the countdown showed", 120, "right", "TOO_MANY_ATTEMPTS:180", 300},
        {"its last second", 299, "remaining", 1, 300},
        {"when the countdown ends the right PIN logs in", 300, "right", "", -1}}},
      {"an attempt reads it first",
       {{"the attempt lowers it", 0, "right", "TOO_MANY_ATTEMPTS:300", 300},
        {"the countdown shows the same wait", 0, "remaining", 300, 300},
        {"then the right PIN logs in", 300, "right", "", -1}}},
  };
  for (const auto& scenario : scenarios) {
    SCOPED_TRACE(scenario.name);
    now_ = kT0 + kAhead;
    for (int i = 0; i < 5; ++i) EXPECT_EQ(auth(cashier_, "0000").error_message(), kWrongPin);
    ASSERT_EQ(col("pin_locked_until", cashier_), std::to_string(kT0 + kAhead + 30));
    for (const auto& s : scenario.steps) {
      SCOPED_TRACE(s.name);
      now_ = kT0 + s.at;
      if (std::string(s.command) == "remaining") {
        EXPECT_EQ(call("get_pin_lockout_remaining", {{"userId", cashier_}}).value, s.answer);
      } else {
        Answer a = auth(cashier_, "1234");
        if (s.answer == "")
          EXPECT_TRUE(a.ok) << a.value;
        else
          EXPECT_EQ(a.error_message(), s.answer);
      }
      EXPECT_EQ(col("pin_locked_until", cashier_), s.until < 0 ? "" : std::to_string(kT0 + s.until));
      EXPECT_EQ(col("pin_failed_count", cashier_), s.answer == "" ? "0" : "5");
    }
  }
  // A deadline of the ladder's own length is left as it is.
  for (int i = 0; i < 5; ++i) auth(cashier_, "0000");
  EXPECT_EQ(col("pin_locked_until", cashier_), std::to_string(kT0 + 300 + 30));
  EXPECT_EQ(call("get_pin_lockout_remaining", {{"userId", cashier_}}).value, 30);
  EXPECT_EQ(auth(cashier_, "1234").error_message(), "TOO_MANY_ATTEMPTS:30");
  EXPECT_EQ(col("pin_locked_until", cashier_), std::to_string(kT0 + 300 + 30));

  // A file that cannot take the lowered deadline still shows no more than the longest lockout.
  sql("UPDATE users SET pin_locked_until = " + std::to_string(kT0 + kAhead) + " WHERE id = '" + cashier_ +
      "';"
      "CREATE TRIGGER no_deadline BEFORE UPDATE OF pin_locked_until ON users BEGIN SELECT RAISE(ABORT, 'read only'); "
      "END;");
  log::Capture cap;
  EXPECT_EQ(call("get_pin_lockout_remaining", {{"userId", cashier_}}).value, 300);
  EXPECT_EQ(col("pin_locked_until", cashier_), std::to_string(kT0 + kAhead));
  EXPECT_TRUE(cap.has("[FIX:security] lockout deadline could not be lowered"));
}

// Counters at the ends of their range, as a file from elsewhere may hold them: the count stops at its
// largest, and a deadline long past or far ahead is neither wrapped round into the other nor kept.
TEST_F(Login, CountersAtTheEndsOfTheirRangeNeitherWrapNorStop) {
  const struct {
    const char* name;
    const char* count;
    const char* until;
    const char* answer;
    std::string count_after, until_after;
  } cases[] = {
      {"the largest count", "9223372036854775807", "NULL", kWrongPin, "9223372036854775807", ""},
      {"the earliest deadline", "3", "-9223372036854775808", kWrongPin, "4", "-9223372036854775808"},
      {"the latest deadline", "3", "9223372036854775807", "TOO_MANY_ATTEMPTS:300", "3", std::to_string(kT0 + 300)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sql(std::string("UPDATE users SET pin_failed_count = ") + c.count + ", pin_locked_until = " + c.until +
        " WHERE id = '" + cashier_ + "'");
    EXPECT_EQ(auth(cashier_, "0000").error_message(), c.answer);
    EXPECT_EQ(col("pin_failed_count", cashier_), c.count_after);
    EXPECT_EQ(col("pin_locked_until", cashier_), c.until_after);
  }
}

// When the attempt cannot be written, neither a wrong nor a right PIN is judged: the answer is the write's
// own Database error, nothing is counted and nobody is logged in. The write is refused here by a trigger of
// the file itself; the full disk is the start-up suite's.
TEST_F(Login, APinWhoseAttemptCannotBeWrittenIsNotJudged) {
  sql("UPDATE users SET pin_failed_count = 4 WHERE id = '" + cashier_ +
      "';"
      "CREATE TRIGGER no_count BEFORE UPDATE OF pin_failed_count ON users BEGIN SELECT RAISE(ABORT, 'read only'); "
      "END;");
  for (const char* pin : {"0000", "1234", "0000", "1234", "0000", "1234"}) {
    SCOPED_TRACE(pin);
    login_as(owner_);
    log::Capture cap;
    Answer a = auth(cashier_, pin);
    EXPECT_EQ(a.error_type(), "Database");
    EXPECT_EQ(a.error_message(), "error returned from database: (code: 1811) read only");
    EXPECT_EQ(session_->current(), std::nullopt);
    EXPECT_FALSE(cap.has("[FIX:security] wrong PIN attempt"));
    EXPECT_FALSE(cap.has("service::authenticate — success"));
  }
  EXPECT_EQ(col("pin_failed_count", cashier_), "4");
  EXPECT_EQ(col("pin_locked_until", cashier_), "");
  sql("DROP TRIGGER no_count");
  EXPECT_EQ(auth(cashier_, "0000").error_message(), kWrongPin);
  EXPECT_EQ(col("pin_failed_count", cashier_), "5");
  EXPECT_EQ(auth(cashier_, "1234").error_message(), "TOO_MANY_ATTEMPTS:30");
}

TEST_F(Login, LegacyHashAcceptedOnceAndRewritten) {
  sql("UPDATE users SET pin_hash = '03ac674216f3e15c761ee1a5e255f067953623c8b388b4459e13f978d7c846f4' "
      "WHERE id = '" +
      cashier_ + "'");
  log::Capture cap;
  ASSERT_TRUE(auth(cashier_, "1234").ok);
  EXPECT_EQ(col("pin_hash", cashier_), users::hash_pin(cashier_, "1234"));
  EXPECT_TRUE(cap.has("[FIX:security] PIN hash upgraded successfully"));
  cap.clear();
  ASSERT_TRUE(auth(cashier_, "1234").ok);
  EXPECT_FALSE(cap.has("[FIX:security] upgrading legacy PIN hash to salted format"));
  EXPECT_EQ(auth(cashier_, "4321").error_message(), kWrongPin);
}

// A hash that cannot be rewritten does not stop the login; the old hash stays for the next attempt.
TEST_F(Login, FailedUpgradeStillLogsIn) {
  sql("UPDATE users SET pin_hash = '03ac674216f3e15c761ee1a5e255f067953623c8b388b4459e13f978d7c846f4', "
      "pin_failed_count = 3 WHERE id = '" +
      cashier_ +
      "';"
      "CREATE TRIGGER keep_hash BEFORE UPDATE OF pin_hash ON users BEGIN SELECT RAISE(ABORT, 'read only'); END;");
  log::Capture cap;
  ASSERT_TRUE(auth(cashier_, "1234").ok);
  auto failed = cap.find("[FIX:security] PIN hash upgrade failed (non-fatal)");
  ASSERT_EQ(failed.size(), 1u);
  EXPECT_EQ(*failed[0].field("error"), "Database error: error returned from database: (code: 1811) read only");
  EXPECT_EQ(col("pin_hash", cashier_), "03ac674216f3e15c761ee1a5e255f067953623c8b388b4459e13f978d7c846f4");
  EXPECT_EQ(col("pin_failed_count", cashier_), "0");
  EXPECT_EQ(session_->current(), cashier_);
}

TEST_F(Login, RefusalsBeforeThePinIsCompared) {
  std::string fresh = add_user("New", "cashier");
  login_as(owner_);
  Answer a = auth(fresh, "1234");
  EXPECT_EQ(a.error_type(), "Validation");
  EXPECT_EQ(a.error_message(), "PIN_SETUP_REQUIRED");
  EXPECT_EQ(col("pin_failed_count", fresh), "0");
  EXPECT_EQ(session_->current(), std::nullopt);

  login_as(owner_);
  a = auth("no-such-user", "1234");
  EXPECT_EQ(a.error_type(), "NotFound");
  EXPECT_EQ(a.error_message(), "user no-such-user");
  EXPECT_EQ(session_->current(), std::nullopt);
  EXPECT_EQ(call("get_pin_lockout_remaining", {{"userId", "no-such-user"}}).value, 0);

  // An argument error touches nothing, the session included.
  login_as(owner_);
  a = call("authenticate", {{"userId", cashier_}});
  EXPECT_EQ(a.error_text(),
            "invalid args `pin` for command `authenticate`: command authenticate missing required key pin");
  EXPECT_EQ(session_->current(), owner_);
}

TEST_F(Login, FirstPinSetupAndLogout) {
  std::string fresh = add_user("Владелец", "owner");
  login_as(cashier_);
  // The PIN rule: digits only, 1 to 6 of them; a refusal writes nothing and keeps the session.
  for (const char* bad : {"", "1234567", "12a4"}) {
    Answer r = call("setup_initial_pin", {{"userId", fresh}, {"newPin", bad}});
    EXPECT_EQ(r.error_type(), "Validation") << bad;
    EXPECT_EQ(r.error_message(), "PIN-код должен содержать от 1 до 6 цифр");
  }
  EXPECT_EQ(col("pin_hash", fresh), "");
  EXPECT_EQ(session_->current(), cashier_);

  Answer a = call("setup_initial_pin", {{"userId", fresh}, {"newPin", "2468"}});
  ASSERT_TRUE(a.ok) << a.value;
  EXPECT_EQ(a.value["needs_pin_setup"], false);
  EXPECT_EQ(session_->current(), fresh);

  a = call("setup_initial_pin", {{"userId", fresh}, {"newPin", "1111"}});
  EXPECT_EQ(a.error_message(), "PIN уже установлен — используйте смену PIN");
  a = call("setup_initial_pin", {{"userId", "nobody"}, {"newPin", "1111"}});
  EXPECT_EQ(a.error_message(), "user nobody");
  EXPECT_EQ(session_->current(), fresh);
  EXPECT_TRUE(auth(fresh, "2468").ok);
  EXPECT_EQ(auth(fresh, "1111").error_message(), kWrongPin);

  login_as(fresh);
  log::Capture cap;
  a = call("logout");
  ASSERT_TRUE(a.ok);
  EXPECT_TRUE(a.value.is_null());
  EXPECT_EQ(session_->current(), std::nullopt);
  EXPECT_TRUE(cap.has("[FIX:session] logged out"));
  EXPECT_TRUE(call("logout").ok);
  EXPECT_EQ(call("get_cashier_permissions").error_message(), "errors.access_denied");
}

// Login holds login_mutex across its reads and writes, so simultaneous wrong PINs are all counted.
TEST_F(Login, ConcurrentWrongPinsAreAllCounted) {
  std::vector<std::future<Answer>> calls;
  for (int i = 0; i < 4; ++i) calls.push_back(std::async(std::launch::async, [&] { return auth(cashier_, "0000"); }));
  for (auto& f : calls) EXPECT_EQ(f.get().error_message(), kWrongPin);
  EXPECT_EQ(col("pin_failed_count", cashier_), "4");
}

// Logins in other processes share no mutex with this one: the database's write lock alone keeps their
// counts. Thirty-two processes of ten wrong PINs each, started at once on one file, get exactly five PINs
// compared (the fifth starts the lockout; the clock stands still), and the row holds what they were told.
TEST_F(Login, WrongPinsFromManyProcessesAreCountedOnce) {
  constexpr int kProcesses = 32, kAttempts = 10;
  struct Child {
    pid_t pid;
    int go;
    FILE* out;
  };
  std::vector<Child> children;
  for (int i = 0; i < kProcesses; ++i) {
    int in[2], out[2];
    ASSERT_EQ(pipe(in), 0);
    ASSERT_EQ(pipe(out), 0);
    std::vector<std::string> argv_text = {VARNO_USERS_LOGIN_CHILD,   db_path_,           cashier_, "0000",
                                          std::to_string(kAttempts), std::to_string(kT0)};
    std::vector<char*> argv;
    for (auto& a : argv_text) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
      dup2(in[0], STDIN_FILENO);
      dup2(out[1], STDOUT_FILENO);
      for (int fd : {in[0], in[1], out[0], out[1]}) close(fd);
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    children.push_back({pid, in[1], fdopen(out[0], "r")});
  }
  auto next_line = [](FILE* f) {
    char buf[512];
    std::string s = std::fgets(buf, sizeof buf, f) ? buf : "";
    if (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
  };
  for (auto& c : children) ASSERT_EQ(next_line(c.out), "ready");
  // The first attempts all start while another connection holds the write lock, so that whatever they
  // read before it is let go, they read at the same moment.
  auto writer = db::Connection::open(db_path_, false);
  writer->exec_script("BEGIN IMMEDIATE;");
  for (auto& c : children) {
    EXPECT_EQ(write(c.go, "g", 1), 1);
    close(c.go);
  }
  for (auto& c : children) ASSERT_EQ(next_line(c.out), "started");
  writer->exec_script("ROLLBACK;");
  std::map<std::string, int> answers;
  for (auto& c : children) {
    for (std::string line = next_line(c.out); !line.empty(); line = next_line(c.out)) ++answers[line];
    std::fclose(c.out);
    int status = 0;
    waitpid(c.pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  EXPECT_EQ(answers, (std::map<std::string, int>{{"locked", kProcesses * kAttempts - 5}, {"wrong", 5}}));
  EXPECT_EQ(col("pin_failed_count", cashier_), "5");
  EXPECT_EQ(col("pin_locked_until", cashier_), std::to_string(kT0 + 30));
}

// A check copies the id and lets go of the session lock before its query: while its user lookup waits on a
// locked database, a logout still goes through, and the check decides on the id it copied.
TEST_F(Login, CheckHoldsNoSessionLockAcrossItsQuery) {
  use_rollback_journal(*state_->pool);  // where an exclusive lock holds up a reader
  login_as(owner_);
  auto blocker = db::Connection::open(db_path_, false);
  blocker->exec_script("BEGIN EXCLUSIVE;");
  log::Capture cap;
  auto check = std::async(std::launch::async, [&] { return call("get_cashier_permissions"); });
  while (!cap.has("queries::find_user_by_id")) std::this_thread::yield();
  ASSERT_TRUE(call("logout").ok);
  EXPECT_EQ(check.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
  blocker->exec_script("COMMIT;");
  Answer a = check.get();
  EXPECT_TRUE(a.ok) << a.value;
  EXPECT_EQ(session_->current(), std::nullopt);
}

}  // namespace
}  // namespace varno::test
