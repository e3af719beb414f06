// Receipt printing figures: format_receipt of a 20-line raster receipt on 58 and 80 mm paper with the
// system's receipt fonts, then print_escpos_receipt through the real dispatcher against a private cupsd
// (started here, as the tests do) with a raw queue to a loopback listener.
// Usage: receipt_bench [format rounds] [print rounds]   (defaults 200 and 50). Printing needs root and cupsd.
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "../tests/print/cups_sandbox.h"
#include "app/command_table.h"
#include "cmd/dispatcher.h"
#include "cmd/session_state.h"
#include "core/log.h"
#include "core/ulid.h"
#include "db/init.h"
#include "modules/print/formatter/formatter.h"
#include "platform/system_fonts.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace f = varno::print::formatter;

double ms_since(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

// Sorts its own copy, so the caller's timings keep their order. The index is p times the count,
// cut to a whole number and held at the last element: of 50 values, 0.5 picks index 25 (the upper
// of the two middle ones) and 0.99 picks 49, the largest. The vector must not be empty, since
// size() - 1 would wrap around; main keeps the rounds at 1 or more for this.
double percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))];
}

// 20 receipt lines: name, address, IIN, phone, date, three products of two lines each, three payments and
// the fixed separators, total and closing line.
varno::sales::SaleDetail detail() {
  varno::sales::SaleDetail d;
  // The sale's total of 4650 agrees with the lines below (900 + 1750 + 2000) and with the payments
  // (2000 + 2000 + 650); change the amounts together.
  d.sale = {"01SALE", "01SHIFT", "4650", "2025-03-01T14:05:09Z", false, "completed"};
  d.lines = {{"L1", "01SALE", "P1", "Молоко 3,2%", "л", "2", "450", "900", std::nullopt},
             {"L2", "01SALE", "P2", "Құрт сүзбе", "кг", "0.500", "3500", "1750", std::nullopt},
             {"L3", "01SALE", "P3", "Нан бидай ұнынан", "шт", "10", "200", "2000", std::nullopt}};
  d.payments = {{"A", "01SALE", "PM1", "Наличные", "2000", "2000"},
                {"B", "01SALE", "PM2", "Kaspi QR", "2000", ""},
                {"C", "01SALE", "PM3", "Карта", "650", ""}};
  return d;
}
const varno::settings::StoreSettings kStore{"ТОО «Жұлдыз»", "Алматы, ул. Абая 10", "123456789012", "+7 701 555 0101"};

void format_figures(int rounds) {
  for (std::uint8_t paper : {std::uint8_t{58}, std::uint8_t{80}}) {
    std::vector<double> ms;
    std::size_t bytes = 0;
    for (int i = 0; i < rounds; ++i) {
      auto t = Clock::now();
      // The timed span also takes in building the sale and asking for the font files, not the
      // formatting alone.
      bytes = f::format_receipt(detail(), kStore, paper, {varno::platform::receipt_font_files()}).size();
      ms.push_back(ms_since(t));
    }
    std::printf("format_receipt, 20-line raster receipt, %u mm, %d rounds: median %.3f ms, p99 %.3f ms, %zu bytes\n",
                static_cast<unsigned>(paper), rounds, percentile(ms, 0.5), percentile(ms, 0.99), bytes);
  }
}

// Answers the exit code for main: 0 also when printing is skipped, 1 when the folder can't be made
// or a call is refused.
int print_figures(int rounds) {
  namespace fs = std::filesystem;
  if (!varno::test::CupsSandbox::available() || geteuid() != 0) {
    std::printf("print_escpos_receipt: skipped (needs root and cupsd)\n");
    return 0;
  }
  // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
  // pointer to a literal.
  char tmpl[] = "/tmp/varno-receipt-bench-XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  const fs::path dir = tmpl;
  int rc = 0;
  {
    // The inner block ends before remove_all, so the listener, cupsd and the database are gone by
    // the time their folder is deleted. The listener comes first because the queue needs its port,
    // and so it also outlives cupsd.
    varno::test::LoopbackPrinter printer;
    varno::test::CupsSandbox cups(dir);
    cups.add_raw_queue("Receipt", printer.port());

    auto state = std::make_shared<varno::AppState>();
    state->db_path = (dir / "varno.db").string();
    state->pool = varno::db::init_database(state->db_path);
    const std::string user = varno::new_ulid();
    state->pool->acquire()->execute("INSERT INTO users (id, name, role, pin_hash) VALUES (?, 'Кассир', 'cashier', '')",
                                    user);
    auto session = std::make_shared<varno::cmd::SessionState>();
    session->set(user);
    varno::Dispatcher dispatcher(varno::command_registry());
    dispatcher.manage_session(session);
    dispatcher.manage_app_state(state);

    // Built once, outside the timed calls. The sale goes through text because its own JSON is
    // parsed again into the type the dispatcher is given.
    const nlohmann::json args = {
        {"port", "Receipt"}, {"paperWidth", 80}, {"detail", nlohmann::json::parse(detail().to_json().dump())}};
    std::vector<double> ms;
    // Runs from before the first call, so the delivery figure covers the calls as well as the wait
    // after them.
    auto all = Clock::now();
    // The first refused call ends the loop, and rc then also skips the wait for deliveries and the
    // figures.
    for (int i = 0; i < rounds && rc == 0; ++i) {
      auto t = Clock::now();
      auto reply = dispatcher.call("print_escpos_receipt", args);
      ms.push_back(ms_since(t));
      if (!reply.ok) {
        std::fprintf(stderr, "print_escpos_receipt failed: %s\n", reply.json.c_str());
        rc = 1;
      }
    }
    // Jobs may still be on their way when the calls have returned, so they are counted at the
    // listener. A wait that brings nothing ends the count early, and the line printed below then
    // shows fewer delivered than sent.
    int delivered = 0;
    while (rc == 0 && delivered < rounds && printer.next(std::chrono::seconds(60))) ++delivered;
    if (rc == 0) {
      std::printf("print_escpos_receipt, 80 mm, %d jobs to a local cupsd: median %.3f ms, p99 %.3f ms per call\n",
                  rounds, percentile(ms, 0.5), percentile(ms, 0.99));
      std::printf("all %d of %d jobs delivered by the socket backend after %.1f ms\n", delivered, rounds,
                  ms_since(all));
    }
    state->pool->close();
  }
  fs::remove_all(dir);
  return rc;
}

}  // namespace

int main(int argc, char** argv) {
  // Text that isn't a number reads as 0 and is raised to 1, so each series has at least one
  // timing.
  const int format_rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
  const int print_rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 50;
  varno::log::set_filter("warn");
  format_figures(format_rounds);
  return print_figures(print_rounds);
}
