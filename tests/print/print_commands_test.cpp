// The printing commands through the dispatcher against a real cupsd started by the test (its own folders,
// a domain socket, raw queues to a loopback listener): the printer list, the exact bytes of a job, the
// exact-name match, a queue that rejects jobs; and the argument and session rules, which need no spooler.
#include <gtest/gtest.h>

#include "core/log.h"
#include "modules/print/formatter/formatter.h"
#include "modules/settings/queries.h"
#include "platform/system_fonts.h"
#include "print/cups_sandbox.h"
#include "print/fake_ipp_server.h"
#include "support/fixture.h"

namespace varno::test {
namespace {

using nlohmann::json;

// Calls the printing commands by name, as a client would, and compares the answers, log lines and
// delivered bytes with what is expected. One sale from detail() serves both as the JSON argument
// and as the input for the expected bytes, so the two sides cannot drift apart. PrintCommands
// points CUPS_SERVER at a dead socket and needs no cupsd; one of its tests redirects it to a
// FakeIppServer. CupsPrinting builds on it with a sandboxed cupsd whose queues lead to a loopback
// listener, and is skipped where cupsd is not installed.
sales::SaleDetail detail() {
  sales::SaleDetail d;
  d.sale = {"01SALE", "01SHIFT", "1500", "2025-03-01T14:05:09Z", false, "completed"};
  d.lines = {{"L1", "01SALE", "P1", "Молоко", "л", "2.000", "150", "300", std::string("4870001234567")},
             {"L2", "01SALE", "P2", "Құрт", "кг", "1", "1200", "1200", std::nullopt}};
  d.payments = {{"PAY1", "01SALE", "PM1", "Наличные", "1000", "1000"}, {"PAY2", "01SALE", "PM2", "Kaspi", "500", ""}};
  return d;
}

// Goes through text, so the commands receive just what the sale's own JSON output carries.
json detail_json() { return json::parse(detail().to_json().dump()); }

// Without a spooler to reach: CUPS_SERVER names a socket nobody listens on.
class PrintCommands : public DbFixture {
 protected:
  void SetUp() override {
    DbFixture::SetUp();
    // The environment belongs to the process and outlives a test, so each SetUp overwrites the
    // address that an earlier test may have left.
    setenv("CUPS_SERVER", (dir_->path() / "nobody.sock").c_str(), 1);
    cashier_ = add_user("Cashier", "cashier", "x");
  }
  std::string cashier_;
};

TEST_F(PrintCommands, ArgumentsAndSession) {
  struct Case {
    const char* name;
    json args;
    const char* text;
  };
  const std::string frame = "invalid args `paperWidth` for command `print_escpos_receipt`: ";
  // The width must fit 0 to 255: 256 and -1 lie just outside either end, and "58" is the right
  // number in the wrong type. An absent key and a null value have different messages.
  const std::vector<Case> cases = {
      {"width 256",
       {{"port", "P"}, {"paperWidth", 256}, {"detail", detail_json()}},
       "invalid args `paperWidth` for command `print_escpos_receipt`: invalid value: integer `256`, expected u8"},
      {"width -1",
       {{"port", "P"}, {"paperWidth", -1}, {"detail", detail_json()}},
       "invalid args `paperWidth` for command `print_escpos_receipt`: invalid value: integer `-1`, expected u8"},
      {"width text",
       {{"port", "P"}, {"paperWidth", "58"}, {"detail", detail_json()}},
       "invalid args `paperWidth` for command `print_escpos_receipt`: invalid type: string \"58\", expected u8"},
      {"port missing",
       {{"detail", detail_json()}},
       "invalid args `port` for command `print_escpos_receipt`: command print_escpos_receipt missing required key "
       "port"},
      {"detail null",
       {{"port", "P"}, {"detail", nullptr}},
       "invalid args `detail` for command `print_escpos_receipt`: invalid type: null, expected struct SaleDetail"},
  };
  // Logged in first, so that the arguments are the one thing wrong with these calls.
  login_as(cashier_);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(call("print_escpos_receipt", c.args).error_text(), c.text);
  }

  login_as(std::nullopt);
  for (const char* name : {"list_printers", "print_escpos_receipt"}) {
    SCOPED_TRACE(name);
    log::Capture cap;
    // Valid arguments this time, so the refusal can come just from the absent session.
    auto a = call(
        name, name == std::string("list_printers") ? json::object() : json{{"port", "P"}, {"detail", detail_json()}});
    EXPECT_EQ(a.error_type(), "Unauthorized");
    EXPECT_EQ(a.error_message(), "errors.access_denied");
    // Access is refused before the store settings are read.
    EXPECT_FALSE(cap.has("[settings::queries] get_store_settings"));
  }
}

TEST_F(PrintCommands, NoSpoolerMeansNoPrinters) {
  login_as(cashier_);
  auto list = call("list_printers");
  ASSERT_TRUE(list.ok) << list.value;
  // An unreachable spooler gives an empty list, not an error.
  EXPECT_EQ(list.value, json::array());

  // The settings are read and the receipt formatted before the printer is looked up; null width is 80 mm.
  log::Capture cap;
  auto a = call("print_escpos_receipt", {{"port", "Receipt"}, {"paperWidth", nullptr}, {"detail", detail_json()}});
  EXPECT_EQ(a.error_type(), "Internal");
  EXPECT_EQ(a.error_message(), "Printer 'Receipt' not found");
  EXPECT_TRUE(cap.has("[print::handler] print_escpos_receipt printer=Receipt saleId=01SALE paper_width=80"));
  EXPECT_TRUE(cap.has("[settings::queries] get_store_settings"));
  // The settings come straight from the query; the service's own log line must not appear.
  EXPECT_FALSE(cap.has("[settings::service] get_store_settings called"));
  EXPECT_TRUE(cap.has("[FIX:receipt-decimal] format_receipt store_name=\"\" paper_width=80"));
}

TEST_F(PrintCommands, RefusedDocumentIsAnErrorAndTheJobIsCancelled) {
  using S = FakeIppServer;
  struct Case {
    const char* name;
    std::uint16_t send_status;
    bool ok;
    std::vector<std::uint16_t> ops;
  };
  login_as(cashier_);
  // The expected operations are in order. A refused document must be followed by Cancel-Job, or
  // the job already created would stay in the queue without its data; an accepted one must not be
  // cancelled.
  for (const Case& c :
       {Case{"accepted", 0x0000, true, {S::kGetPrinters, S::kCreateJob, S::kSendDocument}},
        Case{"refused", 0x0500, false, {S::kGetPrinters, S::kCreateJob, S::kSendDocument, S::kCancelJob}}}) {
    SCOPED_TRACE(c.name);
    // A new server for each case starts with an empty record. Its port is known once it is built,
    // so CUPS_SERVER is set after that and before the call.
    FakeIppServer server("Fake", c.send_status);
    setenv("CUPS_SERVER", server.address().c_str(), 1);
    auto a = call("print_escpos_receipt", {{"port", "Fake"}, {"detail", detail_json()}});
    EXPECT_EQ(a.ok, c.ok) << a.value;
    if (!c.ok) {
      EXPECT_EQ(a.error_type(), "Internal");
      // rfind with position 0 tests for a prefix; the spooler's own wording after it is left open.
      EXPECT_EQ(a.error_message().rfind("Print failed: PrintersError { message: \"cupsFinishDocument failed: ", 0), 0u)
          << a.error_message();
    }
    auto ops = server.ops();
    std::vector<std::uint16_t> names;
    for (const auto& op : ops) names.push_back(op.operation);
    EXPECT_EQ(names, c.ops);
    // back() needs a non-empty list; if no operation was recorded, the comparison above has
    // already failed.
    if (!c.ok && !ops.empty()) {
      // 42 is the id the fake server gave out in its Create-Job reply, so the cancel names the job
      // just created.
      EXPECT_EQ(ops.back().job_id, 42);
    }
  }
}

class CupsPrinting : public PrintCommands {
 protected:
  void SetUp() override {
    PrintCommands::SetUp();
    // Skipping here leaves the test body out, but TearDown still runs; resetting the empty cups_
    // is then harmless.
    if (!CupsSandbox::available()) GTEST_SKIP() << "cupsd is not installed (scripts/install-deps.sh installs cups)";
    cups_ = std::make_unique<CupsSandbox>(dir_->path());
    // Both queues lead to the same listener, so delivered() serves a job from either one.
    cups_->add_raw_queue("Receipt", printer_.port());
    cups_->add_raw_queue("Kitchen", printer_.port());
    login_as(cashier_);
  }
  void TearDown() override {
    // The sandbox works inside the test's folder, so it goes before the base class cleans up.
    cups_.reset();
    PrintCommands::TearDown();
  }
  // A job normally arrives within a second; the socket backend retries a refused first connection
  // after five seconds.
  std::optional<std::string> delivered() { return printer_.next(std::chrono::seconds(60)); }

  // Built with the fixture, so its port is known when SetUp adds the queues.
  LoopbackPrinter printer_;
  std::unique_ptr<CupsSandbox> cups_;
};

TEST_F(CupsPrinting, ListsQueuesAndDeliversTheFormattersBytes) {
  auto list = call("list_printers");
  ASSERT_TRUE(list.ok) << list.value;
  // Kitchen comes first although Receipt was added first, so the answer does not follow the order
  // of creation.
  EXPECT_EQ(list.value, json::parse(R"([{"name":"Kitchen","port":"Kitchen"},{"name":"Receipt","port":"Receipt"}])"));

  settings::StoreSettings store{"Дүкен", "Алматы", "123456789012", "+7 701 000"};
  // Saved to the database because the command takes the store from there; the expected bytes are
  // formatted from the same values.
  settings::queries::update_store_settings(*state_->pool, store);
  for (int paper : {58, 80}) {
    SCOPED_TRACE(paper);
    auto a = call("print_escpos_receipt", {{"port", "Receipt"}, {"paperWidth", paper}, {"detail", detail_json()}});
    ASSERT_TRUE(a.ok) << a.value;
    EXPECT_TRUE(a.value.is_null());
    // The fonts are the system's, so the receipt may be raster or text depending on the machine.
    // The comparison holds either way, as both sides use the same list.
    const auto expected = print::formatter::format_receipt(detail(), store, static_cast<std::uint8_t>(paper),
                                                           {platform::receipt_font_files()});
    auto got = delivered();
    // If nothing arrives in time, cupsd's error log is printed with the failure.
    ASSERT_TRUE(got) << cups_->error_log();
    EXPECT_EQ(*got, std::string(expected.begin(), expected.end()));
  }
}

TEST_F(CupsPrinting, NameMustMatchExactly) {
  // Wrong case, a trailing blank and an empty name: none of them may fall back to the similar
  // queue or to some default printer.
  for (const char* port : {"receipt", "RECEIPT", "Receipt ", ""}) {
    SCOPED_TRACE(port);
    auto a = call("print_escpos_receipt", {{"port", port}, {"paperWidth", 58}, {"detail", detail_json()}});
    EXPECT_EQ(a.error_type(), "Internal");
    EXPECT_EQ(a.error_message(), fmt::format("Printer '{}' not found", port));
  }
}

TEST_F(CupsPrinting, RejectingQueueAnswersThePrintFailure) {
  // The queue still exists, so the name lookup succeeds and the failure comes from Create-Job, one
  // step earlier than the refused document above.
  cups_->reject("Receipt");
  auto a = call("print_escpos_receipt", {{"port", "Receipt"}, {"detail", detail_json()}});
  EXPECT_EQ(a.error_type(), "Internal");
  const std::string m = a.error_message();
  EXPECT_EQ(m.rfind("Print failed: PrintersError { message: \"Create-Job failed: ", 0), 0u) << m;
  // The middle of the message is the spooler's own text, so just its start and end are compared.
  EXPECT_TRUE(m.ends_with("\", failure: JobFailure, backtrace: <disabled> }")) << m;

  // The other queue still prints.
  ASSERT_TRUE(call("print_escpos_receipt", {{"port", "Kitchen"}, {"detail", detail_json()}}).ok);
  // Waits for the data itself, since a successful answer shows that the job was accepted, not that
  // it reached the printer.
  EXPECT_TRUE(delivered());
}

}  // namespace
}  // namespace varno::test
