// Parked cart statements; every value is bound.
#include "modules/parked/queries.h"

#include <fmt/format.h>

#include "core/log.h"

namespace varno::parked::queries {

namespace {
// Parked carts began inside the sales module; their log lines keep its target.
constexpr const char* kTarget = "varno_lib::modules::sales::queries";
}  // namespace

// Stores, reads and deletes parked carts, kept as one header row in parked_sales and a row per
// line in parked_sale_lines that points back to it. The header goes in first, since the lines
// carry its id. Nothing here opens a transaction, so a caller that needs header and lines to be
// written together must provide one on this connection.
void insert_parked_sale(db::Connection& conn, const std::string& id, const std::optional<std::string>& label) {
  conn.execute("INSERT INTO parked_sales (id, label) VALUES (?, ?)", id, label);
}

void insert_parked_sale_line(db::Connection& conn, const std::string& id, const std::string& parked_sale_id,
                             const CreateParkedSaleLine& line) {
  // Values bind by position, so their order must follow the column list exactly.
  conn.execute(
      "INSERT INTO parked_sale_lines (id, parked_sale_id, product_id, name, quantity, price_per_unit, line_total) "
      "VALUES (?, ?, ?, ?, ?, ?, ?)",
      id, parked_sale_id, line.product_id, line.name, line.quantity, line.price_per_unit, line.line_total);
}

namespace {
// Carts with their line counts; the list and the one-cart read share it, so both answer the same record.
constexpr std::string_view kSummary =
    "SELECT ps.id, ps.label, COUNT(psl.id) AS item_count, ps.created_at FROM parked_sales ps "
    "LEFT JOIN parked_sale_lines psl ON psl.parked_sale_id = ps.id ";
}  // namespace

std::vector<ParkedSaleSummary> list_parked_sales(db::Connection& conn) {
  log::debug(kTarget, "[parked_sales::queries] list_parked_sales");
  // Grouping gives one row per cart. The left join keeps a cart without lines, and COUNT(psl.id)
  // skips the NULL it yields, so such a cart shows 0 and not 1.
  static const std::string sql = std::string(kSummary) + "GROUP BY ps.id ORDER BY ps.created_at DESC";
  auto st = conn.prepare(sql);
  std::vector<ParkedSaleSummary> out;
  while (st.step()) out.push_back(ParkedSaleSummary::from_row(st));
  log::debug(kTarget, fmt::format("[parked_sales::queries] list_parked_sales count={}", out.size()));
  return out;
}

std::optional<ParkedSaleSummary> find_parked_sale(db::Connection& conn, const std::string& id) {
  // The GROUP BY matters even for one cart: without it the aggregate would return a row for an
  // unknown id too, and the empty result tested below would never occur.
  static const std::string sql = std::string(kSummary) + "WHERE ps.id = ? GROUP BY ps.id";
  auto st = conn.prepare(sql);
  st.bind(1, id);
  if (!st.step()) return std::nullopt;
  return ParkedSaleSummary::from_row(st);
}

std::vector<ParkedSaleLine> get_parked_sale_lines(db::Connection& conn, const std::string& parked_sale_id) {
  log::debug(kTarget, fmt::format("[parked_sales::queries] get_parked_sale_lines parked_sale_id={}", parked_sale_id));
  // The column order is the contract with from_row, which receives the row without any names.
  auto st = conn.prepare(
      "SELECT id, parked_sale_id, product_id, name, quantity, price_per_unit, line_total FROM parked_sale_lines "
      "WHERE parked_sale_id = ? ORDER BY id");
  st.bind(1, parked_sale_id);
  std::vector<ParkedSaleLine> out;
  while (st.step()) out.push_back(ParkedSaleLine::from_row(st));
  log::debug(kTarget, fmt::format("[parked_sales::queries] get_parked_sale_lines count={}", out.size()));
  return out;
}

void delete_parked_sale(db::Connection& conn, const std::string& id) {
  log::debug(kTarget, fmt::format("[parked_sales::queries] delete_parked_sale id={}", id));
  // An id that matches no cart deletes nothing and is not reported, because the number of affected
  // rows is not looked at.
  conn.execute("DELETE FROM parked_sales WHERE id = ?", id);
}

}  // namespace varno::parked::queries
