// The command line: help anywhere, unknown options, missing values, number and date syntax, validation
// order, the derived product count and repeated options, as one table; then the real program's exit
// statuses and streams.
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>

#include <gtest/gtest.h>

#include "options.h"
#include "run.h"
#include "support/fixture.h"

namespace varno::samplefill {
namespace {

using Args = std::vector<std::string>;

// Two layers are tested: parse_args called directly, which returns either the options or a CliExit
// with a status and both output texts, and the built program started through the shell. with()
// puts the options of a case behind a complete, valid command line. A repeated option overrides
// the earlier one, as --sales +7 does with the 10 given here, so a case names just what it
// changes. Cases about missing options have to spell out their arguments instead, since nothing
// can be taken away from this base.
Args with(Args extra) {
  Args a{"--db", "x.db", "--sales", "10", "--from", "2026-01-01", "--to", "2026-01-31"};
  a.insert(a.end(), extra.begin(), extra.end());
  return a;
}

TEST(SamplefillArgs, Table) {
  const std::string usage = usage_text("samplefill");
  // Outside the exit statuses in the table, 0 and 2, so it cannot be mistaken for one of them.
  constexpr int kParsed = -1;
  struct Case {
    const char* name;
    Args args;
    int status;       // kParsed: options come back and `check` looks at them
    std::string out;  // stdout, for exits
    std::string err;  // stderr, for exits
    // Empty by default, so exit cases can leave it out. A kParsed case must set it, because
    // calling an empty std::function throws.
    std::function<void(const GeneratorOptions&)> check = {};
  };
  auto error = [](std::string text) { return text + "\n"; };
  // An unknown option is answered with the whole usage after a blank line; the other errors in the
  // table are a single line.
  auto unknown = [&](const std::string& arg) { return "Unknown option: " + arg + "\n\n" + usage + "\n"; };
  const std::string pct = "Return and cancel percentages must be 0..100 and their sum must not exceed 100";

  // The cases also fix which rule wins. Help beats a bad number before it, and --help after --db
  // is not taken as the path, although --sales after --db is. With --db and --sales both missing,
  // the message names --sales. Limits are tried one step beyond: 4294967296 is 2^32 and
  // 18446744073709551616 is 2^64, while the seed one below that still parses.
  const std::vector<Case> cases = {
      {"help after an option", {"--sales", "5", "--help"}, 0, usage + "\n", ""},
      {"short help after a bad number", {"--sales", "abc", "-h"}, 0, usage + "\n", ""},
      {"help where a value stands", {"--db", "--help"}, 0, usage + "\n", ""},
      {"option joined to its value", {"--sales=100"}, 2, "", unknown("--sales=100")},
      {"positional word", {"x.db"}, 2, "", unknown("x.db")},
      {"other case", with({"--Seed", "1"}), 2, "", unknown("--Seed")},
      {"option as last argument", with({"--to"}), 2, "", error("Missing value for --to")},
      {"negative number", with({"--sales", "-7"}), 2, "", error("--sales must be a positive integer, got: -7")},
      {"decimal point", with({"--sales", "7.0"}), 2, "", error("--sales must be a positive integer, got: 7.0")},
      {"leading space", with({"--sales", " 7"}), 2, "", error("--sales must be a positive integer, got:  7")},
      {"bad count", with({"--categories", "x"}), 2, "", error("--categories must be a positive integer, got: x")},
      {"percent beyond 32 bits", with({"--return-percent", "4294967296"}), 2, "",
       error("--return-percent must be an integer, got: 4294967296")},
      {"seed beyond 64 bits", with({"--seed", "18446744073709551616"}), 2, "", error("--seed must be an integer")},
      {"impossible date", with({"--from", "2026-02-30"}), 2, "",
       error("--from must use YYYY-MM-DD format, got: 2026-02-30")},
      {"first of several problems",
       {"--from", "2026-01-01", "--to", "2026-01-02"},
       2,
       "",
       error("--sales is required")},
      {"no from", {"--db", "x", "--sales", "1", "--to", "2026-01-01"}, 2, "", error("--from is required")},
      {"no to", {"--db", "x", "--sales", "1", "--from", "2026-01-01"}, 2, "", error("--to is required")},
      {"no db", {"--sales", "1", "--from", "2026-01-01", "--to", "2026-01-01"}, 2, "", error("--db is required")},
      {"blank db", with({"--db", "   "}), 2, "", error("--db is required")},
      {"from after to", with({"--from", "2026-03-01", "--to", "2026-02-28"}), 2, "",
       error("--from must be before or equal to --to")},
      {"zero categories and cashiers", with({"--categories", "0", "--cashiers", "0"}), 2, "",
       error("--categories and --cashiers must be greater than 0")},
      {"return percent above 100", with({"--return-percent", "101", "--cancel-percent", "0"}), 2, "", error(pct)},
      {"percent sum above 100", with({"--return-percent", "60", "--cancel-percent", "41"}), 2, "", error(pct)},

      {"defaults", with({}), kParsed, "", "",
       [](const GeneratorOptions& o) {
         EXPECT_EQ(o.db_path, "x.db");
         EXPECT_EQ(o.sales, 10u);
         // Derived, as no --products is given. The expected counts fit one product per 20 sales,
         // held between 50 and 5000: 20000 sales give 1000, 999 would give 49 and become 50, and
         // 250000 would give 12500 and become 5000.
         EXPECT_EQ(o.products, 50u);
         EXPECT_EQ(o.categories, 12u);
         EXPECT_EQ(o.cashiers, 4u);
         EXPECT_EQ(o.return_percent, 3u);
         EXPECT_EQ(o.cancel_percent, 1u);
         EXPECT_EQ(o.seed, 42u);
         // Both end days count: 1 to 31 January is 31 days, and equal dates make 1.
         EXPECT_EQ(o.day_count(), 31u);
       }},
      {"plus sign", with({"--sales", "+7"}), kParsed, "", "", [](const auto& o) { EXPECT_EQ(o.sales, 7u); }},
      {"zero sales", with({"--sales", "0"}), kParsed, "", "",
       [](const auto& o) {
         EXPECT_EQ(o.sales, 0u);
         // The lower bound of 50 applies to the derived count even without sales. An explicit
         // --products 0 becomes 1 instead, as the next case shows.
         EXPECT_EQ(o.products, 50u);
       }},
      {"zero products become one", with({"--products", "0"}), kParsed, "", "",
       [](const auto& o) { EXPECT_EQ(o.products, 1u); }},
      {"products from 20000 sales", with({"--sales", "20000"}), kParsed, "", "",
       [](const auto& o) { EXPECT_EQ(o.products, 1000u); }},
      {"products from 999 sales", with({"--sales", "999"}), kParsed, "", "",
       [](const auto& o) { EXPECT_EQ(o.products, 50u); }},
      {"products from 250000 sales", with({"--sales", "250000"}), kParsed, "", "",
       [](const auto& o) { EXPECT_EQ(o.products, 5000u); }},
      {"percents summing to 100", with({"--return-percent", "60", "--cancel-percent", "40"}), kParsed, "", "",
       [](const auto& o) {
         // A sum of exactly 100 is still accepted; 60 and 41 are refused above.
         EXPECT_EQ(o.return_percent, 60u);
         EXPECT_EQ(o.cancel_percent, 40u);
       }},
      {"largest seed", with({"--seed", "18446744073709551615"}), kParsed, "", "",
       [](const auto& o) { EXPECT_EQ(o.seed, 18446744073709551615ULL); }},
      {"one day", with({"--from", "2026-01-05", "--to", "2026-01-05"}), kParsed, "", "",
       [](const auto& o) { EXPECT_EQ(o.day_count(), 1u); }},
      {"path kept with its spaces, last db wins", with({"--db", " a.db "}), kParsed, "", "",
       [](const auto& o) { EXPECT_EQ(o.db_path, " a.db "); }},
      {"an option takes the next argument whatever it is", with({"--db", "--sales"}), kParsed, "", "",
       [](const auto& o) { EXPECT_EQ(o.db_path, "--sales"); }},
  };

  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = parse_args(c.args, "samplefill");
    if (c.status == kParsed) {
      // ASSERT leaves the test on a mismatch, because std::get on the alternative that is not held
      // would throw.
      ASSERT_TRUE(std::holds_alternative<GeneratorOptions>(r));
      c.check(std::get<GeneratorOptions>(r));
      continue;
    }
    ASSERT_TRUE(std::holds_alternative<CliExit>(r));
    const auto& e = std::get<CliExit>(r);
    EXPECT_EQ(e.status, c.status);
    EXPECT_EQ(e.out, c.out);
    EXPECT_EQ(e.err, c.err);
  }
}

// The search strings begin and end with a newline, so a match is a whole line with nothing before
// or after it. The launch name must appear in both the synopsis and the example.
TEST(SamplefillArgs, UsageTextHasSeventeenLinesAndTheLaunchName) {
  auto u = usage_text("./sf");
  EXPECT_EQ(std::count(u.begin(), u.end(), '\n'), 17);
  EXPECT_NE(u.find("\n  ./sf --db <path> --sales <N> --from <YYYY-MM-DD> --to <YYYY-MM-DD> [options]\n"),
            std::string::npos);
  EXPECT_NE(u.find("\n  --seed <N>              Deterministic RNG seed, default: 42\n"), std::string::npos);
  EXPECT_NE(u.find("\n  ./sf --db C:\\temp\\varno-load.db --sales 250000 --products 5000 --from 2025-01-01 "
                   "--to 2026-05-07\n"),
            std::string::npos);
}

// The program itself: statuses and streams as a shell sees them, and no file touched by a usage error.
TEST(SamplefillProgram, ExitStatusesAndStreams) {
  test::TempDir dir;
  // Starts the program through the shell and returns its status, stdout and stderr. The streams go
  // to two files that each call overwrites, so they are read back before returning. The helper
  // quotes its own paths but passes args through as written, so callers quote the paths they put
  // in.
  auto run = [&](const std::string& args) {
    auto out = dir / "out.txt", err = dir / "err.txt";
    int rc = std::system(
        (std::string("'") + SAMPLEFILL_BINARY + "' " + args + " >'" + out.string() + "' 2>'" + err.string() + "'")
            .c_str());
    auto slurp = [](const std::filesystem::path& p) {
      std::ifstream f(p);
      std::stringstream s;
      // Copying an empty file sets the fail bit of the string stream, but str() still returns the
      // empty text that the checks expect.
      s << f.rdbuf();
      return s.str();
    };
    // std::system returns a wait status, not an exit code, so it has to be decoded. Anything but a
    // normal exit becomes -1, which matches none of the expected statuses.
    return std::tuple{WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, slurp(out), slurp(err)};
  };
  const std::string db = (dir / "p.db").string();

  auto [help_rc, help_out, help_err] = run("--sales 5 --help");
  EXPECT_EQ(help_rc, 0);
  // The usage names the program by the path it was started with, here the full binary path.
  EXPECT_EQ(help_out, usage_text(SAMPLEFILL_BINARY) + "\n");
  EXPECT_EQ(help_err, "");

  auto [bad_rc, bad_out, bad_err] = run("--db '" + db + "' --sales 1 --from 2026-01-01 --to 2025-01-01");
  EXPECT_EQ(bad_rc, 2);
  EXPECT_EQ(bad_out, "");
  EXPECT_EQ(bad_err, "--from must be before or equal to --to\n");
  // This has to stay ahead of the successful run below, which creates the same file.
  EXPECT_FALSE(std::filesystem::exists(db));

  auto [ok_rc, ok_out, ok_err] = run("--db '" + db + "' --sales 2 --from 2026-01-01 --to 2026-01-01");
  EXPECT_EQ(ok_rc, 0);
  // rfind with position 0 tests whether the text starts this way; the figures after "Done:" are
  // not compared here.
  EXPECT_EQ(ok_out.rfind("Seeding 2 sales into " + db + " for 2026-01-01..2026-01-01\nDone:\n", 0), 0u) << ok_out;
  EXPECT_EQ(ok_err, "") << "no log output is installed";

  // The directory "no" is never created, so SQLite cannot open the file and reports its code 14. A
  // run that fails exits with 1, a usage error with 2.
  auto [fail_rc, fail_out, fail_err] =
      run("--db '" + (dir / "no" / "such.db").string() + "' --sales 2 --from 2026-01-01 --to 2026-01-01");
  EXPECT_EQ(fail_rc, 1);
  EXPECT_EQ(fail_out.find("Done:"), std::string::npos);
  EXPECT_EQ(fail_err.rfind("samplefill failed: Database error: error returned from database: (code: 14) ", 0), 0u)
      << fail_err;
}

}  // namespace
}  // namespace varno::samplefill
