// Record field tables: one table drives a record's JSON writer, its JSON reader and its row reader. The
// writer keeps table order and writes absent optionals as null; the reader answers RecordReader's texts in
// both the object and the array form; the row reader takes the columns in table order from `first` on.
#include <gtest/gtest.h>

#include "cmd/record_fields.h"
#include "support/fixture.h"

namespace varno {
namespace {

using nlohmann::json;

struct Sample {
  std::string id;
  std::optional<std::string> note;
  bool active = false;
  std::int64_t count = 0;
  std::optional<std::int64_t> limit;
  std::string amount;
};

constexpr auto kSample = cmd::fields(cmd::field("id", &Sample::id), cmd::field("note", &Sample::note),
                                     cmd::field("isActive", &Sample::active), cmd::field("count", &Sample::count),
                                     cmd::field("limit", &Sample::limit), cmd::field("amount", &Sample::amount));

TEST(RecordFields, WriterKeepsTableOrderAndWritesAbsentOptionalsAsNull) {
  // Member order is the table's, not the keys' byte order; decimal texts stay texts.
  Sample s{"01A", std::nullopt, true, 7, std::nullopt, "10.50"};
  EXPECT_EQ(cmd::write_record(s, kSample).dump(),
            R"({"id":"01A","note":null,"isActive":true,"count":7,"limit":null,"amount":"10.50"})");
  s.note = "x";
  s.limit = -3;
  EXPECT_EQ(cmd::write_record(s, kSample).dump(),
            R"({"id":"01A","note":"x","isActive":true,"count":7,"limit":-3,"amount":"10.50"})");
}

TEST(RecordFields, ReaderTakesObjectsAndArraysWithTheArgumentReadersTexts) {
  struct Case {
    const char* name;
    const char* input;
    const char* error;  // nullptr: reads as `read_back`
  };
  const char* read_back = R"({"id":"01A","note":null,"isActive":true,"count":7,"limit":null,"amount":"10.50"})";
  const std::vector<Case> cases = {
      {"object, optionals missing", R"({"amount":"10.50","count":7,"isActive":true,"id":"01A"})", nullptr},
      {"object, optionals null, extra key", R"({"id":"01A","note":null,"isActive":true,"count":7,"limit":null,
        "amount":"10.50","other":1})",
       nullptr},
      {"array of all six", R"(["01A",null,true,7,null,"10.50"])", nullptr},
      {"missing field", R"({"id":"01A","isActive":true,"count":7})", "missing field `amount`"},
      {"wrong kind", R"({"id":"01A","isActive":"yes","count":7,"amount":"1"})",
       "invalid type: string \"yes\", expected a boolean"},
      {"repeated key", R"({"id":"01A","id":"01B","isActive":true,"count":7,"amount":"1"})", "duplicate field `id`"},
      {"short array", R"(["01A",null,true])", "invalid length 3, expected struct Sample with 6 elements"},
      {"not a record", R"("01A")", "invalid type: string \"01A\", expected struct Sample"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const cmd::Payload payload = cmd::parse_payload(c.input);
    cmd::ReadingPayload reading(payload);
    if (!c.error) {
      EXPECT_EQ(cmd::write_record(cmd::read_record<Sample>(payload.value, "Sample", kSample), kSample).dump(),
                read_back);
      continue;
    }
    try {
      (void)cmd::read_record<Sample>(payload.value, "Sample", kSample);
      ADD_FAILURE() << "read without an error";
    } catch (const cmd::ValueError& e) {
      EXPECT_STREQ(e.what(), c.error);
    }
  }
}

TEST(RecordFields, RowReaderTakesTheColumnsInTableOrderFromFirst) {
  test::TempDir dir;
  auto conn = db::Connection::open((dir / "rows.db").string(), true);
  auto st = conn->prepare("SELECT 'skipped', '01A', NULL, 1, 7, 12, '10.50'");
  ASSERT_TRUE(st.step());
  Sample s = cmd::read_row<Sample>(st, 1, kSample);
  EXPECT_EQ(cmd::write_record(s, kSample).dump(),
            R"({"id":"01A","note":null,"isActive":true,"count":7,"limit":12,"amount":"10.50"})");
}

}  // namespace
}  // namespace varno
