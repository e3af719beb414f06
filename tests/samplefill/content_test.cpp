// What a seeded run writes, row by row and column by column, pinned as one digest of its whole content:
// a faster way of writing the same rows must leave the digest as it is. Ids are fresh in every run, so
// each id is shown as the table and rowid of the row it names; times the database stamps are left out.
#include <cstdint>
#include <map>
#include <set>
#include <sstream>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "core/log.h"
#include "db/sqlite.h"
#include "run.h"
#include "support/fixture.h"

namespace varno::samplefill {
namespace {

const bool kQuiet = log::set_filter("off");

constexpr const char* kTables[] = {
    "users",        "units",           "categories",     "suppliers",     "payment_methods",    "products",
    "shifts",       "sales",           "sale_lines",     "sale_payments", "sale_cancellations", "returns",
    "return_lines", "return_payments", "stock_movements"};
// Their creation time is the database clock's, not the run's.
const std::set<std::string> kStampedByDatabase{"users",     "units",           "categories",
                                               "suppliers", "payment_methods", "products"};

// Every row of every table the run writes, in rowid order, one line each; ids as "table#rowid".
std::string content(const std::string& path) {
  auto conn = db::Connection::open(path, false);
  std::map<std::string, std::string> label;
  for (const char* t : kTables) {
    auto st = conn->prepare(fmt::format("SELECT id, rowid FROM {}", t));
    while (st.step()) label[st.text(0)] = fmt::format("{}#{}", t, st.int64(1));
  }
  std::string out;
  for (const char* t : kTables) {
    std::vector<std::string> columns{"rowid"};
    for (auto info = conn->prepare(fmt::format("PRAGMA table_info({})", t)); info.step();)
      columns.push_back(info.text(1));
    auto st = conn->prepare(fmt::format("SELECT rowid, * FROM {} ORDER BY rowid", t));
    while (st.step()) {
      out += t;
      const bool receipt = std::string(t) == "stock_movements" && st.text_view(5) == "receipt";
      for (int i = 1; i < st.column_count(); ++i) {
        const std::string& column = columns.at(i);
        std::string v = st.is_null(i) ? "NULL" : st.text(i);
        if (column == "created_at" && (kStampedByDatabase.count(t) || receipt)) v = "-";
        if (auto it = label.find(v); it != label.end()) v = it->second;
        out += "|" + v;
      }
      out += "\n";
    }
  }
  return out;
}

std::uint64_t fnv1a(const std::string& s) {
  std::uint64_t h = 14695981039346656037ULL;
  for (unsigned char c : s) h = (h ^ c) * 1099511628211ULL;
  return h;
}

TEST(SamplefillContent, SeededRunWritesTheSameRows) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::uint64_t digest;
  };
  const Case cases[] = {
      {"cancellations and returns, repeated products",
       {"--sales", "60", "--products", "4", "--categories", "3", "--cashiers", "2", "--from", "2024-02-28", "--to",
        "2024-03-01", "--return-percent", "20", "--cancel-percent", "15", "--seed", "7"},
       18148463219527127111ULL},
      {"defaults, one day", {"--sales", "25", "--from", "2026-01-01", "--to", "2026-01-01"}, 16110364784999455807ULL},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    const std::string db = (dir / "seed.db").string();
    auto a = c.args;
    a.insert(a.begin(), {"--db", db});
    std::ostringstream out, err;
    ASSERT_EQ(run_and_report(a, "samplefill", out, err, [] { return std::string("01HV3K8Q2N5RX7T9W4Y6Z0ABCD"); }), 0)
        << err.str();
    const auto text = content(db);
    EXPECT_EQ(fnv1a(text), c.digest) << text;
  }
}

}  // namespace
}  // namespace varno::samplefill
