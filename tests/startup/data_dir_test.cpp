// The data folder: which folder is chosen from the environment, and its creation.
#include <gtest/gtest.h>

#include "app/data_dir.h"
#include "core/app_error.h"
#include "core/log.h"
#include "startup/startup_support.h"
#include "support/fixture.h"

namespace varno {
namespace {

namespace fs = std::filesystem;

// Pins down two separate steps: turning a pair of optional environment values into a path, and
// making that path exist on disk. The choice is driven by a table, where a row with an empty error
// compares the returned path and any other row must throw an AppError with exactly that display
// text. The creation tests work in a temporary folder of their own and look at the disk
// afterwards.
struct ChoiceCase {
  const char* name;
  std::optional<std::string> xdg, home;
  std::string dir;     // expected folder, or empty when an error is expected
  std::string error;   // expected AppError display
  bool warns = false;  // the fallback WARN is written
};

TEST(DataDirChoice, FollowsTheEnvironment) {
  const ChoiceCase cases[] = {
      {"xdg_absolute", "/x/data", "/home/u", "/x/data/kz.varno.pos", ""},
      {"xdg_unset", std::nullopt, "/home/u", "/home/u/.local/share/kz.varno.pos", ""},
      {"xdg_empty", "", "/home/u", "/home/u/.local/share/kz.varno.pos", ""},
      {"xdg_relative_ignored", "rel/data", "/home/u", "/home/u/.local/share/kz.varno.pos", ""},
      {"home_relative", std::nullopt, "rel", "", "Internal error: Data directory must be absolute"},
      {"no_home", std::nullopt, std::nullopt, "",
       "Internal error: Cannot resolve user home: could not determine the home directory", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new capture for each row, so a warning logged by one case cannot count for the next.
    log::Capture cap;
    DataDirSources s{c.xdg, c.home};
    if (c.error.empty()) {
      EXPECT_EQ(choose_data_dir(s, "kz.varno.pos"), fs::path(c.dir));
    } else {
      try {
        choose_data_dir(s, "kz.varno.pos");
        ADD_FAILURE() << "no error";
      } catch (const AppError& e) {
        EXPECT_EQ(e.display(), c.error);
      }
    }
    // Checked after errors too, and in both directions: a relative home fails without the warning,
    // a missing home fails with it.
    EXPECT_EQ(cap.has("[FIX:startup] app_data_dir unavailable, using user home"), c.warns);
  }
}

TEST(DataDirCreate, CreatesMissingParents) {
  test::TempDir tmp;
  fs::path dir = tmp / "a" / "b" / "kz.varno.pos";
  create_data_dir(dir);
  EXPECT_TRUE(fs::is_directory(dir));
}

TEST(DataDirCreate, UsesAnExistingFolderUnchanged) {
  test::TempDir tmp;
  fs::path dir = tmp / "kz.varno.pos";
  fs::create_directory(dir);
  test::write_file(dir / "varno.db", "kept");
  // Read after varno.db is written, since adding an entry itself changes the folder's time.
  auto before = fs::last_write_time(dir);
  create_data_dir(dir);
  EXPECT_EQ(test::file_bytes(dir / "varno.db"), "kept");
  EXPECT_EQ(fs::last_write_time(dir), before);
}

TEST(DataDirCreate, AFileInTheWayIsAnInternalError) {
  test::TempDir tmp;
  // First the file stands at the folder's own path, then at its parent's; both must give error 20,
  // naming the requested folder.
  for (fs::path dir : {tmp / "blocker", tmp / "blocker" / "kz.varno.pos"}) {
    SCOPED_TRACE(dir.string());
    test::write_file(tmp / "blocker", "x");
    try {
      create_data_dir(dir);
      ADD_FAILURE() << "no error";
    } catch (const AppError& e) {
      EXPECT_EQ(e.kind(), AppError::Kind::Internal);
      EXPECT_EQ(e.message(), "Cannot create data directory " + dir.string() + ": Not a directory (os error 20)");
    }
  }
}

}  // namespace
}  // namespace varno
