// Receipt layout: the line helpers and the ordered list of text lines that a receipt prints, for a given
// number of columns. Widths count Unicode characters, never bytes. Rendering the lines is elsewhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "modules/sales/records.h"
#include "modules/settings/records.h"

namespace varno::print::formatter {

// Converts Unix seconds to the local calendar time shown on paper; nullopt when it cannot.
using LocalTimeFn = std::function<std::optional<std::tm>(std::int64_t unix_seconds)>;
// The process's local time zone (TZ honoured).
std::optional<std::tm> system_local_time(std::int64_t unix_seconds);

// UTF-8 text as Unicode characters; a malformed sequence becomes U+FFFD.
std::u32string decode_utf8(std::string_view text);
std::size_t char_count(std::string_view text);

// Left padding to centre the text; a text as wide as the width or wider is returned unchanged.
std::string center_text(std::string_view text, std::size_t width);
// Left and right text filling exactly the width, or joined by one space when they do not fit.
std::string two_column_line(std::string_view left, std::string_view right, std::size_t width);
// A text longer than the width cut to width - 1 characters and "~".
std::string truncate_with_tilde(std::string_view text, std::size_t width);
// Money: rounded to 2 places (halves away from zero), written with two decimals; a text that is no
// number is returned unchanged after a WARN.
std::string format_receipt_amount(std::string_view text);
// Quantity: trailing fraction zeros dropped; a text that is no number is returned unchanged after a WARN.
std::string format_receipt_quantity(std::string_view text);
// The sale's time as "YYYY-MM-DD HH:MM" in local time; a text that is not a UTC stamp is shown as stored
// (T as a blank, trailing Z dropped, at most 16 characters).
std::string receipt_time(std::string_view created_at, const LocalTimeFn& local_time);

// Columns of the paper: 32 on 58 mm, 42 on any other width.
std::size_t receipt_columns(std::uint8_t paper_width);

// Every printed line of the receipt, in order.
std::vector<std::string> build_receipt_lines(const sales::SaleDetail& detail, const settings::StoreSettings& store,
                                             std::size_t columns, const LocalTimeFn& local_time);

}  // namespace varno::print::formatter
