// The printing commands. A print reads the requisites, formats the receipt, then looks the printer up by
// its exact name in a fresh list (CUPS itself would match a name in any letter case) and sends one raw job.
#include "modules/print/handler.h"

#include <fmt/format.h>

#include "core/app_error.h"
#include "core/log.h"
#include "core/text.h"
#include "modules/print/formatter/formatter.h"
#include "modules/session/checks.h"
#include "modules/settings/queries.h"

namespace varno::print::handler {

namespace {
// Serves two commands that work on a spooler and a font source passed in by the caller, and keeps
// no state between calls. Both require a session user first. Printing turns the sale and the
// store's settings into one finished byte buffer, and only then asks the spooler for a printer to
// take it. An unknown printer and a failed job both leave as an internal AppError.
constexpr std::string_view kTarget = "varno_lib::modules::print::handler";
}

cmd::Result list_printers(const cmd::Context& ctx, Spooler& spooler) {
  session::require_session_user(ctx.sess(), ctx.pool());
  auto printers = spooler.list_printers();
  log::debug(kTarget, fmt::format("[FIX] list_printers found {} printer(s)", printers.size()));
  cmd::Json out = cmd::Json::array();
  // Both keys carry p.name because the print command compares its `port` with that field; sending
  // system_name here would tie the match to the two texts staying equal.
  for (const auto& p : printers) out.push_back({{"name", p.name}, {"port", p.name}});
  return out;
}

cmd::Result print_escpos_receipt(const cmd::Context& ctx, const std::string& port,
                                 const std::optional<std::uint8_t>& paper, const sales::SaleDetail& detail,
                                 Spooler& spooler, FontSource& fonts) {
  session::require_session_user(ctx.sess(), ctx.pool());

  const std::uint8_t paper_width = paper.value_or(80);
  log::debug(kTarget, fmt::format("[print::handler] print_escpos_receipt printer={} saleId={} paper_width={}", port,
                                  detail.sale.id, static_cast<unsigned>(paper_width)));
  const settings::StoreSettings store = settings::queries::get_store_settings(ctx.pool());
  // Formatting comes before the printer lookup, so an error in it surfaces even when the printer
  // does not exist.
  const formatter::Bytes bytes = formatter::format_receipt(detail, store, paper_width, {fonts.receipt_font_files()});

  const auto printers = spooler.list_printers();
  auto it = std::find_if(printers.begin(), printers.end(), [&](const SystemPrinter& p) { return p.name == port; });
  if (it == printers.end()) throw AppError::internal(fmt::format("Printer '{}' not found", quoted_input(port)));
  // Only PrintersError is reworded here; any other exception passes through unchanged.
  try {
    spooler.print_raw_job(*it, bytes);
  } catch (const PrintersError& e) {
    throw AppError::internal(fmt::format("Print failed: {}", e.display()));
  }
  log::debug(kTarget, fmt::format("[print::handler] print_escpos_receipt done bytes={}", bytes.size()));
  return nullptr;
}

}  // namespace varno::print::handler
