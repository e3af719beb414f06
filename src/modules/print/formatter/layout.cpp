// Receipt layout rules: the store header, the sale's time, its lines, the total, the payments and the
// closing line, each helper counting characters rather than bytes.
#include "modules/print/formatter/layout.h"

#include <cstdio>
#include <mutex>

#include "core/decimal.h"
#include "core/log.h"
#include "core/time.h"

namespace varno::print::formatter {

namespace {
// Builds the receipt as UTF-8 lines for 32 or 42 columns. build_receipt_lines drives the helpers,
// which measure and cut text as decoded code points, so a Cyrillic letter counts once and is never
// split. Amounts, quantities and times that cannot be parsed are printed from their stored text
// instead of stopping the receipt.
constexpr std::string_view kTarget = "varno_lib::modules::print::formatter";

// Does no range check, since its input comes from decode_utf8, which yields valid code points
// only. Example: U+0418 gives 0xC0 | 0x10 and 0x80 | 0x18, the bytes D0 98.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string encode_utf8(std::u32string_view text) {
  std::string out;
  for (char32_t c : text) append_utf8(out, c);
  return out;
}

// The stored text itself: every T a blank, trailing Zs dropped, at most 16 characters.
std::string stored_time_text(std::string_view created_at) {
  // Decoding first makes the cut count characters. "2024-05-01T12:34:56Z" ends as "2024-05-01
  // 12:34".
  std::u32string t = decode_utf8(created_at);
  for (auto& c : t)
    if (c == U'T') c = U' ';
  while (!t.empty() && t.back() == U'Z') t.pop_back();
  if (t.size() > 15) t.resize(16);
  return encode_utf8(t);
}

}  // namespace

std::optional<std::tm> system_local_time(std::int64_t unix_seconds) {
  // localtime_r is not required to load the time zone itself, so tzset runs before its first use,
  // once even with concurrent callers.
  static std::once_flag tz_once;
  std::call_once(tz_once, [] { tzset(); });
  std::time_t t = static_cast<std::time_t>(unix_seconds);
  std::tm out{};
  if (!localtime_r(&t, &out)) return std::nullopt;
  return out;
}

// Never fails: each byte that starts no valid sequence becomes U+FFFD.
std::u32string decode_utf8(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    unsigned char b = static_cast<unsigned char>(s[i]);
    // The lead byte's high bits give the length; 0 marks a stray continuation byte or an
    // impossible lead.
    int len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
    char32_t c = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    // Checked before the loop, so a sequence cut off at the end of the text is not read past it.
    bool ok = len > 0 && i + len <= s.size();
    for (int k = 1; ok && k < len; ++k) {
      unsigned char n = static_cast<unsigned char>(s[i + k]);
      if ((n & 0xC0) != 0x80)
        ok = false;
      else
        c = (c << 6) | (n & 0x3F);
    }
    // Smallest code point allowed for each length, which rejects overlong forms: C1 81 decodes to
    // 0x41, below 0x80. Surrogates and values above U+10FFFF are refused as well.
    static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    if (ok && (c < kMin[len] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))) ok = false;
    if (!ok) {
      out += U'\uFFFD';
      // Skips one byte, not the announced length, so D0 41 still yields the "A" after the
      // replacement character.
      ++i;
      continue;
    }
    out += c;
    i += len;
  }
  return out;
}

std::size_t char_count(std::string_view text) { return decode_utf8(text).size(); }

// Pads on the left only, rounding down: 5 characters in 32 columns get 13 blanks. Text that is too
// wide comes back uncut.
std::string center_text(std::string_view text, std::size_t width) {
  std::size_t n = char_count(text);
  if (width <= n) return std::string(text);
  return std::string((width - n) / 2, ' ') + std::string(text);
}

std::string two_column_line(std::string_view left, std::string_view right, std::size_t width) {
  std::size_t a = char_count(left), b = char_count(right);
  // At least one blank always separates the columns, even if the line then exceeds the width. With
  // 5 and 7 characters in 32 columns the gap is 20.
  std::string gap = a + b + 1 < width ? std::string(width - a - b, ' ') : std::string(" ");
  return std::string(left) + gap + std::string(right);
}

std::string truncate_with_tilde(std::string_view text, std::size_t width) {
  std::u32string t = decode_utf8(text);
  if (t.size() <= width) return std::string(text);
  // The tilde takes the last column; the test for 0 keeps the unsigned subtraction from wrapping.
  t.resize(width > 0 ? width - 1 : 0);
  return encode_utf8(t) + "~";
}

namespace {
// The decimal of the text, or nullopt after the WARN `warning` with the parser's reason.
std::optional<Decimal> parse_or_warn(std::string_view text, std::string_view warning) {
  std::string error;
  auto d = Decimal::parse(text, error);
  if (!d) log::warn(kTarget, warning, {{"error", error}});
  return d;
}
}  // namespace

// "12.5" prints as "12.50" and "12.345" as "12.35"; unparsable text is printed unchanged after a
// warning.
std::string format_receipt_amount(std::string_view text) {
  auto d = parse_or_warn(text, "[FIX:receipt-decimal] Cannot format receipt amount");
  return d ? d->to_fixed_string(2, RoundingMode::MidpointAwayFromZero) : std::string(text);
}

// Unlike amounts, quantities keep their precision and lose only trailing zeros: "1.500" becomes
// "1.5".
std::string format_receipt_quantity(std::string_view text) {
  auto d = parse_or_warn(text, "[FIX:receipt-decimal] Cannot format receipt quantity");
  return d ? d->normalize().to_string() : std::string(text);
}

// Falls back to the stored text both when created_at does not parse and when local_time has no
// answer.
std::string receipt_time(std::string_view created_at, const LocalTimeFn& local_time) {
  if (auto secs = timeutil::unix_from_utc_text(created_at)) {
    if (auto tm = local_time(*secs)) {
      char buf[64];
      std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d", tm->tm_year + 1900, tm->tm_mon + 1, tm->tm_mday,
                    tm->tm_hour, tm->tm_min);
      return buf;
    }
  }
  return stored_time_text(created_at);
}

// Every width other than 58 gets 42 columns. format_receipt compares the result with 32 to choose
// the image width, so the two change together.
std::size_t receipt_columns(std::uint8_t paper_width) { return paper_width == 58 ? 32 : 42; }

std::vector<std::string> build_receipt_lines(const sales::SaleDetail& detail, const settings::StoreSettings& store,
                                             std::size_t columns, const LocalTimeFn& local_time) {
  const std::string separator(columns, '-');
  std::vector<std::string> lines;
  lines.push_back(center_text(store.store_name.empty() ? "VARNO" : store.store_name, columns));
  if (!store.store_address.empty())
    lines.push_back(center_text(truncate_with_tilde(store.store_address, columns), columns));
  if (!store.store_iin.empty()) lines.push_back(center_text("ИИН: " + store.store_iin, columns));
  if (!store.store_phone.empty()) lines.push_back(center_text("Тел: " + store.store_phone, columns));
  lines.push_back(receipt_time(detail.sale.created_at, local_time));
  lines.push_back(separator);
  for (const auto& line : detail.lines) {
    // Name and unit are cut as one string, so a long name can push the unit off the line.
    lines.push_back(truncate_with_tilde(line.product_name + " (" + line.unit_name + ")", columns));
    lines.push_back("  " + format_receipt_quantity(line.quantity) + " x " + format_receipt_amount(line.price_per_unit) +
                    " = " + format_receipt_amount(line.line_total));
    // An absent barcode and an empty one both leave the line out.
    if (line.product_barcode && !line.product_barcode->empty()) lines.push_back("  xtin: " + *line.product_barcode);
  }
  lines.push_back(separator);
  lines.push_back(two_column_line("ИТОГ:", format_receipt_amount(detail.sale.total), columns));
  lines.push_back(separator);
  // One line per payment in the order given; without payments the two separators stand next to
  // each other.
  for (const auto& p : detail.payments)
    lines.push_back(two_column_line(p.payment_method_name, format_receipt_amount(p.amount), columns));
  lines.push_back(separator);
  lines.push_back(center_text("Спасибо за покупку!", columns));
  return lines;
}

}  // namespace varno::print::formatter
