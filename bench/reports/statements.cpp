// Reading a report command's statements back: bound values out of the expanded texts, the pairing with the
// SQL layer's log, the statements' names. Benchmark code only.
#include "reports/statements.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "db/sqlite.h"

namespace varno::bench::reports {

StatementLog::StatementLog() {
  // The writer is in place before the filter lets debug lines through, so none of them reach the
  // writer that was set earlier. It holds this, which is why the object cannot be copied and the
  // destructor has to take the writer away.
  varno::log::set_line_writer([this](std::string_view line) {
    if (line.find("db.statement=COMMIT ") == std::string_view::npos) return;
    // The moment is taken before the lock, so waiting for another thread does not shift it.
    // figures_of compares it with the start and end of a sale.
    auto at = Clock::now();
    auto pos = line.find("elapsed_s=");
    // 10 is the length of "elapsed_s="; atof stops at the first character after the number, so
    // elapsed_s=0.0042 is stored as 4.2 ms. A line without the field is stored as 0 ms.
    double secs = pos == std::string_view::npos ? 0 : std::atof(std::string(line.substr(pos + 10)).c_str());
    std::lock_guard lk(mu_);
    commits_.push_back({at, secs * 1000});
  });
  varno::log::set_filter("error,varno_lib::db::sql=debug");
}

StatementLog::~StatementLog() {
  // The reverse of the constructor's order: debug lines are shut off first, then the writer that
  // points to this object is removed.
  varno::log::set_filter("error");
  varno::log::set_line_writer(nullptr);
}

std::vector<StatementLog::Commit> StatementLog::commits() {
  // Lines may still arrive on other threads, so the list is copied under the lock.
  std::lock_guard lk(mu_);
  return commits_;
}

namespace {

// The bound values as SQL literals ('text' with '' for a quote, NULL, numbers): what the expanded text
// holds where the statement's own text has a "?". The rest of the two texts must be the same.
std::vector<std::string> bound_literals(const Traced& r) {
  // Walks both texts in step, i in the statement and j in the expanded one. For a = ? AND b = '?'
  // expanded to a = 'it''s' AND b = '?', the result is the single literal 'it''s', quotes
  // included.
  const std::string_view sql = r.sql, ex = r.expanded;
  auto fail = [&] { return std::runtime_error("could not read the bound values of: " + varno::db::one_line(sql)); };
  std::vector<std::string> out;
  std::size_t j = 0;
  char quote = 0;
  for (std::size_t i = 0; i < sql.size(); ++i) {
    char c = sql[i];
    // Inside quotes a "?" is an ordinary character. A doubled quote closes and at once reopens the
    // quoted part, so the state is right again after it.
    if (quote || c != '?') {
      if (j >= ex.size() || ex[j] != c) throw fail();
      ++j;
      if (quote && c == quote)
        quote = 0;
      else if (!quote && (c == '\'' || c == '"' || c == '`'))
        quote = c;
      continue;
    }
    while (i + 1 < sql.size() && std::isdigit(static_cast<unsigned char>(sql[i + 1]))) ++i;
    // A numbered placeholder such as ?12 has been passed as a whole by now; its value begins at j.
    std::size_t start = j;
    if (j < ex.size() && ex[j] == '\'') {
      for (++j; j < ex.size(); ++j) {
        if (ex[j] != '\'') continue;
        // Two quotes in a row belong to the value; a single one ends it, and j stops just behind
        // it.
        if (j + 1 < ex.size() && ex[j + 1] == '\'') {
          ++j;
        } else {
          ++j;
          break;
        }
      }
    } else {
      while (j < ex.size() && (std::isalnum(static_cast<unsigned char>(ex[j])) || std::strchr("+-.", ex[j]))) ++j;
    }
    // Nothing was read, so the expanded text has neither a quoted text nor a word or number here.
    if (j == start) throw fail();
    out.emplace_back(ex.substr(start, j - start));
  }
  if (j != ex.size()) throw fail();
  return out;
}

}  // namespace

std::vector<Executed> pair_up(const varno::log::Capture& capture, const std::vector<Traced>& ran) {
  // Each traced statement is handed out once, so a text that ran twice takes its first and then
  // its second set of values.
  std::vector<bool> used(ran.size(), false);
  std::vector<Executed> out;
  for (const auto& ev : capture.events()) {
    if (ev.message != "sql statement" && ev.message != "slow statement") continue;
    const std::string* text = ev.field("db.statement");
    const std::string* rows = ev.field("rows_returned");
    const std::string* secs = ev.field("elapsed_s");
    if (!text) continue;
    std::size_t k = 0;
    while (k < ran.size() && (used[k] || varno::db::one_line(ran[k].sql) != *text)) ++k;
    // Traced texts are flattened with one_line before they are compared, since the log field holds
    // the statement on one line.
    if (k == ran.size()) throw std::runtime_error("a statement ran on a connection without the trace: " + *text);
    used[k] = true;
    // -1 rows means that the log gave no count, which keeps it apart from a real 0.
    out.push_back({ran[k].sql, bound_literals(ran[k]), rows ? std::atoll(rows->c_str()) : -1,
                   secs ? std::atof(secs->c_str()) * 1000 : 0});
  }
  return out;
}

std::string statement_name(const std::string& sql) {
  // The first phrase found wins, so a narrow one must stand before a wider one that it contains:
  // "one shift" has the text of "every shift" plus WHERE sh.id, and would be named "every shift"
  // if the two changed places.
  static const std::pair<const char*, const char*> known[] = {
      {"FROM sales s NOT INDEXED WHERE", "period sales, written order"},
      {"SELECT s.id, s.shift_id, s.total FROM sales s WHERE", "period sales"},
      {"SELECT s.created_at, s.shift_id, s.total", "period sale times"},
      {"LEFT JOIN users u ON u.id = sh.user_id WHERE sh.id", "one shift"},
      {"LEFT JOIN users u ON u.id = sh.user_id", "every shift"},
      {"FROM sale_payments sp ORDER BY sp.sale_id", "every sale payment"},
      {"FROM sale_lines sl ORDER BY sl.sale_id", "every sale line"},
      {"FROM sale_lines sl JOIN", "old product_events"},
      {"FROM sale_payments sp JOIN", "old payment_events"},
      {"COALESCE(sm.quantity", "old product_stock_rows"},
      {"ORDER BY s.created_at DESC, s.id DESC)", "old history"},
      {"WITH events AS", "old revenue_events"},
      {"WITH ps AS MATERIALIZED", "sale_parts"},
      {"WITH rs AS MATERIALIZED", "return parts"},
      {"JOIN sale_lines sl", "product_events"},
      {"dec_sum(sm.quantity)", "product_stock"},
      {"AS has_return", "sales_history"},
      {"GROUP BY r.shift_id", "shift returns"},
      {"AS period", "period returns"}};
  std::string flat = varno::db::one_line(sql);
  for (const auto& [phrase, name] : known)
    if (flat.find(phrase) != std::string::npos) return name;
  // A text of 57 characters or more is cut to 53 plus three dots, 56 in all.
  return flat.size() > 56 ? flat.substr(0, 53) + "..." : flat;
}

std::uint64_t fnv1a(std::string_view text) {
  std::uint64_t h = 1469598103934665603ull;
  // Bytes are taken as unsigned, so one above 127 is not sign-extended into the high bits of h.
  // The product wraps modulo 2^64.
  for (unsigned char c : text) h = (h ^ c) * 1099511628211ull;
  return h;
}

}  // namespace varno::bench::reports
