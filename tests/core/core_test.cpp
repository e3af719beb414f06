// AppError forms, io_error_at, ULID order, the log filter and line format, what counts as a visible
// character, how much of an outside text an error quotes, and the documents' bounds against the worst sums
// they allow.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "core/app_error.h"
#include "core/document_bounds.h"
#include "core/log.h"
#include "core/text.h"
#include "core/ulid.h"

namespace varno {
namespace {

TEST(AppErrorTest, JsonAndDisplayForms) {
  struct Case {
    AppError err;
    const char* json;
    const char* display;
  } cases[] = {
      {AppError::not_found("Record not found"), R"({"message":"Record not found","type":"NotFound"})",
       "Not found: Record not found"},
      {AppError::validation(""), R"({"message":"","type":"Validation"})", "Validation error: "},
      {AppError::unauthorized("errors.access_denied"), R"({"message":"errors.access_denied","type":"Unauthorized"})",
       "Unauthorized: errors.access_denied"},
      {AppError::database("x"), R"({"message":"x","type":"Database"})", "Database error: x"},
      {AppError::internal("Data directory must be absolute"),
       R"({"message":"Data directory must be absolute","type":"Internal"})",
       "Internal error: Data directory must be absolute"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.err.to_json().dump(), c.json);
    EXPECT_EQ(c.err.display(), c.display);
  }
}

TEST(AppErrorTest, IoErrorAtEndsWithOsErrorCode) {
  std::error_code ec(ENOENT, std::system_category());
  auto e = io_error_at("Apply restore", "/no/such/file", ec);
  EXPECT_EQ(e.kind(), AppError::Kind::Internal);
  EXPECT_EQ(e.message(), "Apply restore: /no/such/file (No such file or directory (os error 2))");
}

TEST(UlidTest, SortsInCreationOrderWithinOneMillisecond) {
  std::vector<std::string> ids;
  for (int i = 0; i < 5000; ++i) ids.push_back(new_ulid());
  EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
  EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), ids.size());
  for (const auto& id : ids) {
    ASSERT_EQ(id.size(), 26u);
    EXPECT_EQ(id.find_first_not_of("0123456789ABCDEFGHJKMNPQRSTVWXYZ"), std::string::npos);
  }
  EXPECT_EQ(ulid_text(0, 0, 0), "00000000000000000000000000");
  EXPECT_EQ(ulid_text(1, 0, 0).substr(0, 10), "0000000001");
}

TEST(LogTest, FilterDirectives) {
  struct Case {
    const char* filter;
    bool parses;
    log::Level level;
    const char* target;
    bool passes;
  } cases[] = {
      {"info", true, log::Level::Info, "varno_lib", true},
      {"info", true, log::Level::Debug, "varno_lib", false},
      {"debug", true, log::Level::Debug, "varno_lib::db", true},
      {"warn,varno_lib::db=debug", true, log::Level::Debug, "varno_lib::db::sql", true},
      {"warn,varno_lib::db=debug", true, log::Level::Info, "varno_lib", false},
      {"varno_lib::dbx=debug", true, log::Level::Error, "varno_lib::db", false},
      {"", true, log::Level::Error, "varno_lib", false},
      {"varno_lib=loud", false, log::Level::Info, "", false},
      {"in fo", false, log::Level::Info, "", false},
      {"a=b=c", false, log::Level::Info, "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.filter);
    log::set_filter("info");
    ASSERT_EQ(log::set_filter(c.filter), c.parses);
    if (c.parses) {
      EXPECT_EQ(log::enabled(c.level, c.target), c.passes);
    }
  }
  log::set_filter("info");
}

TEST(LogTest, LineHoldsSpansTargetMessageFieldsAndEscapesControls) {
  std::vector<std::string> lines;
  log::set_line_writer([&](std::string_view l) { lines.emplace_back(l); });
  log::set_color(false);
  {
    log::Span span("sale", {{"shift_id", "S1"}});
    log::info("varno_lib::modules::sales::service", "done\nforged", {{"sale_id", "A\r\nB"}, {"n", 3}});
  }
  log::set_line_writer(nullptr);
  ASSERT_EQ(lines.size(), 1u);
  const std::string& l = lines[0];
  EXPECT_EQ(l.substr(4, 1), "-");
  EXPECT_EQ(l.find('\n'), std::string::npos);
  EXPECT_NE(l.find("Z  INFO sale{shift_id=S1}: varno_lib::modules::sales::service: done\\nforged sale_id=A\\r\\nB n=3"),
            std::string::npos)
      << l;
}

// The worst sums that documents within their bounds can give a shop of 10^8 documents of each kind stay
// inside the decimal range, money exact in cents: raising a bound past what these allow fails here.
TEST(DocumentBoundsTest, WorstSumsOfAHundredMillionDocumentsStayInRange) {
  const Decimal documents = Decimal::from_int(100'000'000), cent = *Decimal::parse("0.01");
  auto times = [](const Decimal& a, const Decimal& b) { return a.checked_mul(b); };
  // Every sale at the bound, and a last cent on top, still exact.
  auto all_sales = times(documents, bounds::max_sale_total());
  ASSERT_TRUE(all_sales);
  auto plus_cent = all_sales->checked_add(cent);
  ASSERT_TRUE(plus_cent);
  EXPECT_EQ(plus_cent->to_string(), "2000000000000000000000000.01");
  // The report's comparison percent: twice that difference against a previous period of one cent.
  auto diff = all_sales->checked_add(*all_sales);
  ASSERT_TRUE(diff);
  auto ratio = diff->checked_div(cent);
  ASSERT_TRUE(ratio);
  EXPECT_TRUE(times(*ratio, Decimal::from_int(100)));
  // A stock of every receipt and return at the largest cost, and a receipt's weighted average on top of it.
  auto stock = times(times(documents, bounds::max_quantity()).value(), Decimal::from_int(2));
  ASSERT_TRUE(stock);
  auto value = times(*stock, bounds::max_unit_cost());
  ASSERT_TRUE(value);
  auto received = times(bounds::max_quantity(), bounds::max_unit_cost());
  ASSERT_TRUE(received);
  auto blended = value->checked_add(*received);
  ASSERT_TRUE(blended);
  auto average = blended->checked_div(stock->checked_add(bounds::max_quantity()).value());
  ASSERT_TRUE(average);
  EXPECT_EQ(*average, bounds::max_unit_cost());
}

// Code points on either side of every kind of invisible character, and bytes that are not UTF-8.
TEST(TextTest, VisibleCharacter) {
  struct Case {
    const char* name;
    std::string text;
    bool visible;
  };
  const Case cases[] = {
      {"empty", "", false},
      {"NUL and the C0 controls", std::string("\0\x1f", 2), false},
      {"space", " ", false},
      {"the first printable ASCII", "!", true},
      {"DEL and the C1 controls", "\x7f\u0080\u009f", false},
      {"no-break space", "\u00a0", false},
      {"the first Latin-1 letter after it", "\u00a1", true},
      {"soft hyphen", "\u00ad", false},
      {"Arabic number sign", "\u0600", false},
      {"Mongolian vowel separator", "\u180e", false},
      {"zero-width space to right-to-left mark", "\u200b\u200c\u200d\u200e\u200f", false},
      {"hyphen after them", "\u2010", true},
      {"line separator to narrow no-break space", "\u2028\u202a\u202e\u202f", false},
      {"word joiner and the invisible operators", "\u205f\u2060\u2064", false},
      {"U+2065 is unassigned, so it shows", "\u2065", true},
      {"bidirectional isolates", "\u2066\u206f", false},
      {"ideographic space", "\u3000", false},
      {"byte order mark", "\ufeff", false},
      {"interlinear annotation marks", "\ufff9\ufffb", false},
      {"replacement character", "\ufffd", true},
      {"Egyptian format controls", "\U00013430\U0001343f", false},
      {"musical formatting", "\U0001d173\U0001d17a", false},
      {"language tag and tag characters", "\U000e0001\U000e0020\U000e007f", false},
      {"a letter among them", " \u200bА\u2060 ", true},
      {"a lone continuation byte", "\x80", true},
      {"a truncated sequence", "\xe2\x80", true},
      {"an overlong space", "\xc0\xa0", true},
      {"an encoded surrogate", "\xed\xa0\x80", true},
  };
  for (const auto& c : cases) EXPECT_EQ(has_visible_character(c.text), c.visible) << c.name;
}

TEST(TextTest, AnErrorQuotesAtMost200CodePointsOfItsInput) {
  auto times = [](std::string_view unit, std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) out += unit;
    return out;
  };
  struct Case {
    const char* name;
    std::string text;
    std::string head;  // quoted_input
    std::string tail;  // quoted_path
  };
  const Case cases[] = {
      {"empty", "", "", ""},
      {"200 letters stay whole", times("a", 200), times("a", 200), times("a", 200)},
      {"201 letters lose one", times("a", 200) + "b", times("a", 200) + "…", "…" + times("a", 199) + "b"},
      {"Cyrillic is cut between letters, never inside one", times("ж", 300), times("ж", 200) + "…",
       "…" + times("ж", 200)},
      {"four-byte signs count one each", times("\U0001F600", 201), times("\U0001F600", 200) + "…",
       "…" + times("\U0001F600", 200)},
      {"a mix is cut after its 200th code point", times("aж", 150), times("aж", 100) + "…", "…" + times("aж", 100)},
      {"a path keeps its end", "/" + times("папка/", 40) + "varno.db", "/" + times("папка/", 33) + "п…",
       "…" + times("папка/", 32) + "varno.db"},
      {"controls are cut before they are escaped", times("\n", 201), times("\n", 200) + "…", "…" + times("\n", 200)},
      // A byte outside a valid sequence is one code point, shown as U+FFFD.
      {"lone continuation bytes count one each", std::string(300, '\x80'), times("\uFFFD", 200) + "…",
       "…" + times("\uFFFD", 200)},
      {"a cut-off sequence, an overlong form and a surrogate",
       "a\xE2\x82"
       "b\xC0\xAF"
       "c\xED\xA0\x80",
       "a\uFFFD\uFFFDb\uFFFD\uFFFDc\uFFFD\uFFFD\uFFFD", "a\uFFFD\uFFFDb\uFFFD\uFFFDc\uFFFD\uFFFD\uFFFD"},
      {"a folder of bytes that are no UTF-8 keeps the file's name", times("\xFF", 300) + "/varno.db",
       times("\uFFFD", 200) + "…", "…" + times("\uFFFD", 191) + "/varno.db"},
      {"valid letters beside a stray byte stay whole", times("ж\xBF", 101), times("ж\uFFFD", 100) + "…",
       "…" + times("ж\uFFFD", 100)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(quoted_input(c.text), c.head);
    EXPECT_EQ(quoted_path(c.text), c.tail);
  }
  // Ten megabytes come back as 200 characters.
  EXPECT_EQ(quoted_input(std::string(10 * 1024 * 1024, 'x')), std::string(200, 'x') + "…");
  EXPECT_EQ(quoted_path(std::string(10 * 1024 * 1024, '\x80')), "…" + times("\uFFFD", 200));
}

}  // namespace
}  // namespace varno
