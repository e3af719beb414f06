// Starts refused for the files beside the database, each with a sentence that names the file and what is
// wrong with it: a log or shared memory SQLite cannot use, a log that could not be checked, and two starts
// at once beside another shop's log. Every file keeps its bytes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <map>

#include <fmt/format.h>

#include "app/startup.h"
#include "core/log.h"
#include "core/runtime.h"
#include "core/ulid.h"
#include "startup/folder_start.h"
#include "startup/startup_support.h"
#include "support/fixture.h"

namespace varno {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kDialogText = test::kStartFailedDialog;

class LogRefusals : public test::FolderStart {
 protected:
  // Every name of the data folder with its bytes, a link as its target, a folder as such.
  std::map<std::string, std::string> folder() const {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::directory_iterator(dir())) {
      const std::string name = e.path().filename().string();
      if (e.is_symlink())
        out[name] = "-> " + fs::read_symlink(e.path()).string();
      else if (e.is_directory())
        out[name] = "(a folder)";
      else
        out[name] = test::file_bytes(e.path());
    }
    return out;
  }
  // The dialog's sentence after its fixed part, or what went wrong instead.
  static std::string sentence(const test::ScriptedApp& app) {
    if (app.scripted_dialogs.shown.size() != 1) return "(no single dialog)";
    const std::string& text = app.scripted_dialogs.shown[0].text;
    if (!text.starts_with(kDialogText)) return "(another dialog) " + text;
    return text.substr(kDialogText.size());
  }
  // A start that is refused, changing no file: its sentence.
  std::string refused_start() {
    const auto before = folder();
    test::ScriptedApp app;
    EXPECT_FALSE(start(app));
    EXPECT_EQ(app.exit_code, 1);
    EXPECT_EQ(folder(), before);
    return sentence(app);
  }
  // A file of the owner's and a crash's log of 20 commits beside it, its record removed: the next start
  // checks the log in a copy.
  void crash_without_record() {
    test::ScriptedApp app;
    auto state = start(app);
    {
      auto conn = state->pool->acquire();
      for (int i = 0; i < 20; ++i)
        conn->execute("INSERT INTO users (id, name, role, pin_hash) VALUES (?, ?, 'cashier', '')",
                      fmt::format("01J00000000000000000USER{:02d}", i), fmt::format("Кассир {}", i));
    }
    std::unique_lock held(*state->backup_lock);
    std::map<std::string, std::string> crash;
    for (const auto& e : fs::directory_iterator(dir()))
      if (e.is_regular_file()) crash[e.path().filename().string()] = test::file_bytes(e.path());
    state->pool->close_and_wait();
    held.unlock();
    for (const auto& [name, bytes] : crash) test::write_file(dir() / name, bytes);
    fs::remove(db() + "-shm");
    fs::remove(db() + "-wal-id");
  }
  // The log of another shop's file.
  std::string another_shops_log() {
    const std::string other = (tmp_ / ("other-" + new_ulid() + ".db")).string();
    auto pool = db::init_database(other);
    {
      auto conn = pool->acquire();
      for (int i = 0; i < 30; ++i)
        conn->execute("INSERT INTO users (id, name, role, pin_hash) VALUES (?, ?, 'cashier', '')",
                      fmt::format("01J00000000000000000OTHR{:02d}", i), "Чужой");
    }
    std::string bytes = test::file_bytes(other + "-wal");
    pool->close_and_wait();
    return bytes;
  }

  // Runs `body` in a child process (its own start-up, its own file-system layer), `limit` bytes its
  // largest file when given; answers what the child wrote to its out file.
  std::string in_child(const std::function<std::string()>& body, std::optional<rlim_t> limit = std::nullopt) {
    const fs::path out = tmp_ / ("child-" + new_ulid());
    const pid_t pid = fork();
    if (pid == 0) {
      ignore_file_size_signal();
      if (limit) {
        rlimit rl{*limit, *limit};
        if (setrlimit(RLIMIT_FSIZE, &rl) != 0) _exit(126);
      }
      const std::string said = body();
      rlimit none{RLIM_INFINITY, RLIM_INFINITY};
      setrlimit(RLIMIT_FSIZE, &none);
      test::write_file(out, said);
      _exit(0);
    }
    int status = 0;
    EXPECT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    return test::file_bytes(out);
  }
};

TEST_F(LogRefusals, ALogOrSharedMemorySqliteCannotUseIsNamedWithWhatIsWrong) {
  const std::string wal = db() + "-wal", shm = db() + "-shm";
  test::ScriptedApp first;
  stop(start(first));
  const std::string elsewhere = (tmp_ / "elsewhere.bin").string();
  test::write_file(elsewhere, "another file");
  struct Case {
    const char* name;
    std::string path;
    std::function<void(const std::string&)> make;
    std::string what;  // the sentence's words after the file's kind and name
  };
  const std::string nowhere = (tmp_ / "gone").string();
  const Case cases[] = {
      {"the log a folder", wal, [](const std::string& p) { fs::create_directory(p); }, "— папка, а не файл"},
      {"the log a dangling link", wal, [&](const std::string& p) { fs::create_symlink(nowhere, p); },
       fmt::format("— ссылка на {}, которого нет", nowhere)},
      {"the log a link to another file", wal, [&](const std::string& p) { fs::create_symlink(elsewhere, p); },
       fmt::format("— ссылка на другой файл, {}", elsewhere)},
      {"the shared memory a folder", shm, [](const std::string& p) { fs::create_directory(p); }, "— папка, а не файл"},
      {"the shared memory a dangling link", shm, [&](const std::string& p) { fs::create_symlink(nowhere, p); },
       fmt::format("— ссылка на {}, которого нет", nowhere)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.make(c.path);
    const char* kind = c.path == wal ? "Журнал" : "Файл общей памяти журнала";
    EXPECT_EQ(refused_start(),
              fmt::format("{} {} {}, поэтому Varno не может открыть базу {}. Все файлы оставлены как есть; "
                          "исправьте это и запустите Varno снова.",
                          kind, c.path, c.what, db()));
    fs::remove(c.path);
    test::ScriptedApp again;
    auto state = start(again);
    ASSERT_TRUE(state) << sentence(again);
    stop(state);
  }
  if (geteuid() != 0) {
    SCOPED_TRACE("shared memory the program may not write");
    test::write_file(shm, "");
    fs::permissions(shm, fs::perms::owner_read);
    EXPECT_EQ(refused_start(),
              fmt::format("Файл общей памяти журнала {} нельзя открыть для записи (Permission denied), поэтому Varno "
                          "не может открыть базу {}. Все файлы оставлены как есть; исправьте это и запустите Varno "
                          "снова.",
                          shm, db()));
  }
}

TEST_F(LogRefusals, ALogThatCouldNotBeCheckedIsLeftAsItIsAndSaysSo) {
  crash_without_record();
  std::map<std::string, std::string> before;
  for (const auto& e : fs::directory_iterator(dir())) before[e.path().filename().string()] = test::file_bytes(e.path());
  // The copy of the database cannot be written past the limit; the record (40 bytes) can.
  const rlim_t limit = fs::file_size(db()) / 2;
  const std::string said = in_child(
      [&] {
        log::Capture cap;
        test::ScriptedApp app;
        const bool started = start(app) != nullptr;
        return fmt::format("{}\n{}\n{}\n{}", started ? "started" : "refused",
                           cap.has("write-ahead log could not be checked") ? "unchecked line" : "no unchecked line",
                           cap.has("write-ahead log is not the database's own") ? "says not its own" : "",
                           sentence(app));
      },
      limit);
  const std::string sentence_start = fmt::format(
      "refused\nunchecked line\n\nЖурнал {0}-wal базы {0} не удалось проверить (copy of the database: File too large), "
      "поэтому Varno его не применил. База и журнал оставлены как есть; при следующем запуске Varno проверит журнал "
      "снова.",
      db());
  EXPECT_EQ(said, sentence_start);
  std::map<std::string, std::string> after;
  for (const auto& e : fs::directory_iterator(dir())) after[e.path().filename().string()] = test::file_bytes(e.path());
  after.erase("varno.db-wal-id");  // written before the check: it may name nothing yet
  before.erase("varno.db-wal-id");
  EXPECT_EQ(after, before);
  // Without the limit the next start checks it again and replays it.
  test::ScriptedApp again;
  auto state = start(again);
  ASSERT_TRUE(state) << sentence(again);
  stop(state);
  EXPECT_EQ(test::query_text(db(), "SELECT COUNT(*) FROM users"), "21");
}

// Keeps of the log `bytes` only the frames of page `page`, the last of them ending the transaction with
// the database's size the log's last commit gave it; the checksums chained anew, as SQLite writes them.
std::string log_of_one_page(const std::string& bytes, std::uint32_t page) {
  auto be32 = [](const unsigned char* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
  };
  auto put32 = [](unsigned char* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (24 - 8 * i));
  };
  std::string out = bytes.substr(0, 32);
  auto* header = reinterpret_cast<unsigned char*>(out.data());
  const bool big_endian = (be32(header) & 1) != 0;
  auto word = [&](const unsigned char* p) {
    return big_endian ? be32(p)
                      : (std::uint32_t(p[3]) << 24) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[1]) << 8) | p[0];
  };
  std::uint32_t s1 = 0, s2 = 0;
  auto sum = [&](const unsigned char* p, std::size_t n) {
    for (std::size_t i = 0; i < n; i += 8) {
      s1 += word(p + i) + s2;
      s2 += word(p + i + 4) + s1;
    }
  };
  sum(header, 24);
  const std::size_t page_size = be32(header + 8), frame = 24 + page_size;
  std::uint32_t db_pages = 0;
  std::vector<std::string> kept;
  for (std::size_t at = 32; at + frame <= bytes.size(); at += frame) {
    const auto* f = reinterpret_cast<const unsigned char*>(bytes.data() + at);
    if (be32(f + 4) != 0) db_pages = be32(f + 4);
    if (be32(f) == page) kept.push_back(bytes.substr(at, frame));
  }
  for (std::size_t i = 0; i < kept.size(); ++i) {
    auto* f = reinterpret_cast<unsigned char*>(kept[i].data());
    put32(f + 4, i + 1 == kept.size() ? db_pages : 0);
    sum(f, 8);
    sum(f + 24, page_size);
    put32(f + 16, s1);
    put32(f + 20, s2);
    out += kept[i];
  }
  return out;
}

TEST_F(LogRefusals, ALogWhoseReplayDamagesTheFileIsRefusedAsNotFittingIt) {
  // A twin of the file that goes on alone: its log, cut to the pages of one index, replays into the file
  // index entries of rows it does not hold. Every page stays well formed, the schema, the migration rows
  // and the sales stay as they are: only the integrity check, which matches the index with its table,
  // finds it.
  fs::create_directories(dir());
  fs::permissions(dir(), fs::perms::owner_all);
  test::make_database(db(), "Owner");
  const std::string twin = (tmp_ / "twin.db").string();
  fs::copy_file(db(), twin);
  std::string index_log;
  std::uint32_t root = 0;
  {
    auto conn = db::Connection::open(twin, false, "PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0;");
    for (int i = 0; i < 5; ++i)
      conn->execute("INSERT INTO users (id, name, role, pin_hash) VALUES (?, ?, 'cashier', '')",
                    fmt::format("01J00000000000000000TWIN{:02d}", i), "Близнец");
    auto st = conn->prepare("SELECT rootpage FROM sqlite_master WHERE name = 'sqlite_autoindex_users_1'");
    ASSERT_TRUE(st.step());
    root = static_cast<std::uint32_t>(st.int64(0));
    index_log = log_of_one_page(test::file_bytes(twin + "-wal"), root);
  }
  ASSERT_GT(index_log.size(), 32u);
  test::write_file(db() + "-wal", index_log);
  const auto before = folder();
  test::ScriptedApp app;
  EXPECT_FALSE(start(app));
  EXPECT_EQ(test::names_with_prefix(dir(), "varno.db-wal.refused-").size(), 1u);
  const std::string text = sentence(app);
  EXPECT_TRUE(
      text.starts_with(fmt::format("Журнал {0}-wal не удалось проверить, или он не подходит к базе {0}: копия "
                                   "базы с этим журналом оказалась повреждена. Varno не применил его и "
                                   "отложил рядом с базой: ",
                                   db())))
      << text;
  EXPECT_EQ(test::file_bytes(db()), before.at("varno.db"));
  EXPECT_EQ(test::query_text(db(), "SELECT COUNT(*) FROM users"), "1");
}

TEST_F(LogRefusals, OfTwoStartsAtOnceBesideAnotherShopsLogOneSetsItAsideAndNeitherSaysItFailed) {
  // Made without a start of this process, so that each child starts the program as from nothing.
  fs::create_directories(dir());
  fs::permissions(dir(), fs::perms::owner_all);
  test::make_database(db(), "Owner");
  const std::string log = another_shops_log();
  int both_refused = 0;
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    test::write_file(db() + "-wal", log);
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    // Both children wait for the same word, then start.
    auto child = [&] {
      close(go[1]);
      char c;
      (void)read(go[0], &c, 1);
      test::ScriptedApp app;
      auto state = start(app);
      if (state) {
        stop(state);
        return std::string("started");
      }
      return sentence(app);
    };
    std::string said[2];
    const fs::path outs[2] = {tmp_ / fmt::format("two-{}-a", round), tmp_ / fmt::format("two-{}-b", round)};
    pid_t pids[2];
    for (int i = 0; i < 2; ++i) {
      pids[i] = fork();
      if (pids[i] == 0) {
        test::write_file(outs[i], child());
        _exit(0);
      }
    }
    close(go[0]);
    close(go[1]);  // both read the end of the pipe at once
    for (int i = 0; i < 2; ++i) {
      int status = 0;
      waitpid(pids[i], &status, 0);
      said[i] = test::file_bytes(outs[i]);
    }
    const auto aside = test::names_with_prefix(dir(), "varno.db-wal.refused-");
    ASSERT_EQ(aside.size(), static_cast<std::size_t>(round + 1)) << said[0] << "\n" << said[1];
    EXPECT_EQ(test::file_bytes(dir() / aside.back()), log);
    int refused = 0;
    for (const auto& s : said) {
      EXPECT_EQ(s.find("не удалось ("), std::string::npos) << s;
      if (s != "started") {
        ++refused;
        EXPECT_TRUE(s.find("отложил рядом с базой: ") != std::string::npos ||
                    s.find("другой запуск Varno уже отложил его рядом с базой") != std::string::npos)
            << s;
      }
    }
    EXPECT_GE(refused, 1);
    both_refused += refused == 2;
    for (const auto& name : test::names_with_prefix(dir(), "varno.db-shm.refused-")) fs::remove(dir() / name);
  }
  // How often both met the log (the second finding it set aside), for the run's record.
  std::cout << "both starts refused in " << both_refused << " of 4 rounds\n";
  EXPECT_EQ(test::query_text(db(), "SELECT COUNT(*) FROM users"), "1");
}

}  // namespace
}  // namespace varno
