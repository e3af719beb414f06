// Refusals of huge input through the real dispatcher: the answer and every log line quote at most 200
// characters of what was sent, cut at a character, so a field of megabytes never comes back whole.
#include <gtest/gtest.h>

#include <string>

#include "core/log.h"
#include "core/text.h"
#include "support/fixture.h"

namespace varno::test {
namespace {

using nlohmann::json;

constexpr std::size_t kTenMegabytes = 10 * 1024 * 1024;

std::string times(std::string_view unit, std::size_t n) {
  std::string out;
  out.reserve(unit.size() * n);
  for (std::size_t i = 0; i < n; ++i) out += unit;
  return out;
}

class RefusalSize : public DbFixture {
 protected:
  void SetUp() override {
    DbFixture::SetUp();
    owner_ = add_user("Владелец", "owner");
    login_as(owner_);
    unit_ = call("create_unit", {{"name", "шт"}}).value["id"];
  }
  json product(const std::string& id, json age_restricted) {
    return {{"id", id},
            {"name", "Сок"},
            {"barcode", nullptr},
            {"unitId", unit_},
            {"categoryId", nullptr},
            {"price", "450"},
            {"minStock", "0"},
            {"ageRestricted", std::move(age_restricted)},
            {"isActive", true}};
  }
  json with_price(const std::string& price) {
    json p = product("", false);
    p.erase("id");
    p["price"] = price;
    return p;
  }
  std::string owner_, unit_;
};

TEST_F(RefusalSize, TenMegabytesComeBackAsTwoHundredCharacters) {
  const std::string huge(kTenMegabytes, 'x');
  const std::string shown = std::string(200, 'x') + "…";
  const std::string cyrillic = times("ж", kTenMegabytes / 2);  // ten megabytes of two-byte letters
  struct Case {
    const char* name;
    const char* command;
    json args;
    std::string answer;  // the AppError's message, or the argument error's text
  };
  const Case cases[] = {
      {"a text where a flag belongs", "create_product", product("", huge),
       "invalid args `ageRestricted` for command `create_product`: invalid type: string \"" + shown +
           "\", expected a boolean"},
      {"a product id that names nothing", "update_product", product(huge, false), "product " + shown},
      {"a user id that names nobody", "authenticate", {{"userId", huge}, {"pin", "1234"}}, "user " + shown},
      {"a user id of Cyrillic letters is cut between two",
       "authenticate",
       {{"userId", cyrillic}, {"pin", "1"}},
       "user " + times("ж", 200) + "…"},
      {"the lockout of a user id that names nobody", "get_pin_lockout_remaining", {{"userId", huge}}, ""},
      {"a price that is no number", "create_product", with_price(huge), "errors.price"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    login_as(owner_);  // a failed login before has logged the owner out
    log::Capture capture;
    const Answer a = call(c.command, c.args);
    if (c.answer.empty()) {
      EXPECT_TRUE(a.ok);
    } else {
      ASSERT_FALSE(a.ok);
      EXPECT_EQ(a.value.is_string() ? a.error_text() : a.error_message(), c.answer);
    }
    for (const auto& e : capture.events()) {
      EXPECT_LE(e.message.size(), 1000u) << e.message.substr(0, 100);
      for (const auto& f : e.fields) EXPECT_LE(f.value.size(), 1000u) << e.message << " " << f.name;
    }
  }
}

// A chosen path of ten megabytes, of bytes that are no UTF-8: the refusal names its last 200 characters,
// each such byte shown as U+FFFD, and so does every log line on the way.
TEST_F(RefusalSize, ATenMegabytePathComesBackAsItsLastTwoHundredCharacters) {
  const std::string shown = "…" + times("\uFFFD", 200);
  const std::string huge = "/" + std::string(kTenMegabytes, '\x80');
  struct Case {
    const char* command;
    std::string path;
    std::string message;  // the detail line, which names the path
  } cases[] = {
      {"create_backup", huge + "/varno_backup.db",
       "Failed to create backup directory: " + shown + " (File name too long (os error 36))"},
      {"restore_from_backup", huge, "Не удалось прочитать файл " + shown + " (File name too long (os error 36))"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    log::Capture capture;
    app_.scripted_dialogs.answers = {std::filesystem::path(c.path)};
    const Answer a = call(c.command);
    ASSERT_FALSE(a.ok);
    EXPECT_EQ(a.value.value("detail", ""), c.message);
    EXPECT_FALSE(capture.events().empty());
    for (const auto& e : capture.events()) {
      EXPECT_LE(e.message.size(), 1000u) << e.message.substr(0, 100);
      for (const auto& f : e.fields) EXPECT_LE(f.value.size(), 1000u) << e.message << " " << f.name;
    }
  }
}

}  // namespace
}  // namespace varno::test
