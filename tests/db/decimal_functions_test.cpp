// The decimal SQL functions on a real connection: sums that carry, change sign and keep the larger
// places, NULLs and empty groups, comparisons by value, and the failures a caller can tell apart.
#include <gtest/gtest.h>

#include "core/decimal.h"
#include "db/decimal_functions.h"
#include "db/sqlite.h"
#include "support/fixture.h"

namespace varno {
namespace {

// The first column of the first row ("NULL" for NULL, "no row" when there is none), or the failure.
struct Outcome {
  // Left empty when failure is set, so look at failure first.
  std::string value;
  std::optional<db::DecimalFunctionFailure> failure;
};

// Both prepare and step lie inside the try, so a decimal failure is caught whichever of them
// raises it.
Outcome run(db::Connection& conn, const std::string& sql) {
  try {
    auto st = conn.prepare(sql);
    // No row is kept apart from a NULL in a row: an empty group under GROUP BY gives the first,
    // dec_neg(NULL) the second.
    if (!st.step()) return {"no row", {}};
    return {st.is_null(0) ? "NULL" : st.text(0), {}};
  } catch (const db::DbError& e) {
    auto f = db::decimal_function_failure(e);
    // An error that is not a decimal function's goes on up and fails the test, so a typing mistake
    // in a case's SQL cannot pass for an expected failure.
    if (!f) throw;
    return {"", f};
  }
}

// SQLite names the columns of a bare VALUES column1, column2 and so on. The argument is a list of
// parenthesised rows, such as ('1'), ('2').
std::string sum_of(const std::string& values) { return "SELECT dec_sum(column1) FROM (VALUES " + values + ")"; }

TEST(DecimalFunctions, Table) {
  test::TempDir dir;
  // Opening the connection is all it takes to have the functions; the file stays without tables,
  // since the cases select from literals.
  auto conn = db::Connection::open((dir / "f.db").string(), true);
  using Kind = db::DecimalFunctionFailure::Kind;
  struct Case {
    const char* name;
    std::string sql;
    const char* value;  // expected text when the statement succeeds
    // Empty means the statement must succeed. When it is set, the value column is not compared.
    std::optional<Kind> failure = {};
  } cases[] = {
      {"carry into the integer part", sum_of("('0.99'), ('0.01')"), "1.00"},
      {"larger places kept", sum_of("('100.50'), ('20')"), "120.50"},
      {"negative terms", sum_of("('10'), ('-2.5'), ('0.5')"), "8.0"},
      {"below zero", sum_of("('5'), ('-7.25')"), "-2.25"},
      {"a zero result is unsigned and keeps places", sum_of("('-1.50'), ('1.50')"), "0.00"},
      {"a zero term leaves the sum as it is", sum_of("('5'), ('0.00')"), "5"},
      {"passing through zero keeps the places", sum_of("('1.50'), ('-1.50'), ('5')"), "5.00"},
      {"the same in another order", sum_of("('5'), ('1.50'), ('-1.50')"), "5.00"},
      {"only zero terms", sum_of("('0'), ('0.00'), ('0.0')"), "0.00"},
      {"beyond 64 bits", sum_of("('18446744073709551615'), ('1')"), "18446744073709551616"},
      {"NULL is skipped", sum_of("('2.5'), (NULL)"), "2.5"},
      {"only NULLs", sum_of("(NULL)"), "0"},
      {"no rows", "SELECT dec_sum(x) FROM (SELECT '1' AS x WHERE 0)", "0"},
      {"an empty group gives no row", "SELECT dec_sum(x) FROM (SELECT 'k' AS k, '1' AS x WHERE 0) GROUP BY k",
       "no row"},
      {"grouped",
       "SELECT group_concat(s, ' ') FROM (SELECT column1, dec_sum(column2) AS s FROM (VALUES ('a', '1.5'), "
       "('b', '2'), ('a', '-0.5')) GROUP BY column1 ORDER BY column1)",
       "1.0 2"},
      {"integers are read as their text", sum_of("(5), ('0.25')"), "5.25"},
      {"invalid text", sum_of("('1'), ('abc')"), "", Kind::InvalidText},
      {"empty text", sum_of("('')"), "", Kind::InvalidText},
      {"blank inside", sum_of("(' 5')"), "", Kind::InvalidText},
      {"overflow", sum_of("('79228162514264337593543950335'), ('1')"), "", Kind::Overflow},
      {"negation keeps places", "SELECT dec_neg('100.50')", "-100.50"},
      {"negation of zero", "SELECT dec_neg('0.00')", "0.00"},
      {"negation of NULL", "SELECT dec_neg(NULL)", "NULL"},
      {"negation of junk", "SELECT dec_neg('1,5')", "", Kind::InvalidText},
      {"equal whatever the places", "SELECT dec_cmp('150', '150.00')", "0"},
      {"by value, not by text", "SELECT dec_cmp('10', '9')", "1"},
      {"negative below positive", "SELECT dec_cmp('-2', '1')", "-1"},
      {"smallest difference", "SELECT dec_cmp('0.0000000000000000000000000001', '0')", "1"},
      {"comparison with NULL", "SELECT dec_cmp(NULL, '1')", "NULL"},
      {"comparison with junk", "SELECT dec_cmp('1', 'x')", "", Kind::InvalidText},
      {"validity", "SELECT dec_valid('1_000.50') || dec_valid('abc') || dec_valid('') || dec_valid(7)", "1001"},
      {"validity of NULL", "SELECT dec_valid(NULL)", "NULL"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Outcome o = run(*conn, c.sql);
    if (c.failure) {
      // An assertion, since the next line dereferences the failure. When it does not hold, the
      // whole test ends and later cases do not run.
      ASSERT_TRUE(o.failure) << "answered " << o.value;
      EXPECT_EQ(o.failure->kind, *c.failure);
    } else {
      EXPECT_FALSE(o.failure);
      // Compared as text, so decimal places count: '1.50', '-1.50' and '5' must give 5.00, not 5,
      // in either order. A zero term adds no places to a nonzero sum ('5' and '0.00' give 5), but
      // zeros alone keep the largest, 0.00. The validity case joins four answers, 1, 0, 0 and 1,
      // into 1001.
      EXPECT_EQ(o.value, c.value);
    }
  }
}

TEST(DecimalFunctions, InvalidTextCarriesTheParsersReasonAndOtherErrorsAreNotTaken) {
  test::TempDir dir;
  auto conn = db::Connection::open((dir / "f.db").string(), true);
  Outcome o = run(*conn, sum_of("('12x')"));
  ASSERT_TRUE(o.failure);
  std::string reason;
  // The expected reason comes from the parser itself for the same text, so rewording it there does
  // not break this test.
  ASSERT_FALSE(Decimal::parse("12x", reason));
  EXPECT_EQ(o.failure->reason, reason);
  try {
    // SQLite rejects an unknown function while preparing, so no step is needed to get the error.
    conn->prepare("SELECT no_such_function(1)");
    FAIL() << "prepared";
  } catch (const db::DbError& e) {
    // An ordinary SQL error must give no decimal failure, or callers would report it as bad input;
    // run() relies on this to rethrow.
    EXPECT_FALSE(db::decimal_function_failure(e));
  }
}

}  // namespace
}  // namespace varno
