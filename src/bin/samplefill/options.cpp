// The command-line reader: help first, then the options left to right (the last occurrence wins), then
// the validation in its fixed order and the derived product count.
#include "options.h"

#include <algorithm>
#include <limits>
#include <optional>

#include <fmt/format.h>

#include "core/time.h"

namespace varno::samplefill {

namespace {

// Optional single '+', then one or more ASCII digits, nothing else; must fit `max`.
std::optional<std::uint64_t> parse_number(std::string_view s, std::uint64_t max) {
  // Just one sign is dropped: "+7" reads as 7, while "+" is left empty and "++7" and "-7" fail at
  // the digit test.
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  std::uint64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    std::uint64_t d = static_cast<std::uint64_t>(c - '0');
    // Tested before the multiplication, so v * 10 + d can neither wrap nor pass max. With max
    // 4294967295 and v 429496729, the digit 5 gives the limit (4294967295 - 5) / 10 = 429496729
    // and is taken; the digit 6 gives 429496728 and the number is refused.
    if (v > (max - d) / 10) return std::nullopt;
    v = v * 10 + d;
  }
  return v;
}

// An empty text counts as blank too, since all_of holds for an empty range.
bool blank(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); });
}

CliExit usage_error(std::string text) { return CliExit{2, "", std::move(text) + "\n"}; }

}  // namespace

std::string usage_text(std::string_view program) {
  std::string t;
  t += "Generate synthetic Varno data.\n";
  t += "\n";
  t += "Usage:\n";
  t += fmt::format("  {} --db <path> --sales <N> --from <YYYY-MM-DD> --to <YYYY-MM-DD> [options]\n", program);
  t += "\n";
  t += "Options:\n";
  t += "  --products <N>          Products to create, default: max(50, sales / 20)\n";
  t += "  --categories <N>        Categories to create, default: 12\n";
  t += "  --cashiers <N>          Cashiers to create, default: 4\n";
  t += "  --return-percent <N>    Percent of sales to mirror as full returns, default: 3\n";
  t += "  --cancel-percent <N>    Percent of sales to cancel/storno, default: 1\n";
  t += "  --seed <N>              Deterministic RNG seed, default: 42\n";
  t += "  --help                  Print this help\n";
  t += "\n";
  t += "Examples:\n";
  t += fmt::format("  {} --db varno_dev.db --sales 10000 --from 2026-01-01 --to 2026-03-31\n", program);
  t += fmt::format(
      "  {} --db C:\\temp\\varno-load.db --sales 250000 --products 5000 --from 2025-01-01 --to 2026-05-07\n", program);
  return t;
}

ParseResult parse_args(const std::vector<std::string>& args, std::string_view program) {
  // Looks at every argument, also those in a value's place, so "--db --help" prints the help and
  // an unknown option before it goes unreported.
  for (const auto& a : args)
    if (a == "-h" || a == "--help") return CliExit{0, usage_text(program) + "\n", ""};

  GeneratorOptions o;
  // A value cannot show whether its option was given: "--sales 0" is accepted, and 1970-01-01 is
  // day 0, the same as the defaults.
  bool have_db = false, have_sales = false, have_from = false, have_to = false;
  // Kept apart from o.products because the default depends on the sales, which are known for
  // certain only after the last argument.
  std::optional<std::uint64_t> products;
  constexpr auto kU64Max = std::numeric_limits<std::uint64_t>::max();
  constexpr auto kU32Max = std::numeric_limits<std::uint32_t>::max();

  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& name = args[i];
    enum class Kind { Path, Count, Date, Percent, Seed };
    Kind kind;
    if (name == "--db")
      kind = Kind::Path;
    else if (name == "--sales" || name == "--products" || name == "--categories" || name == "--cashiers")
      kind = Kind::Count;
    else if (name == "--from" || name == "--to")
      kind = Kind::Date;
    else if (name == "--return-percent" || name == "--cancel-percent")
      kind = Kind::Percent;
    else if (name == "--seed")
      kind = Kind::Seed;
    else
      return CliExit{2, "", fmt::format("Unknown option: {}\n\n{}\n", name, usage_text(program))};

    // Comes after the name was recognised, so a mistyped last option is reported as unknown and
    // not as lacking a value.
    if (i + 1 >= args.size()) return usage_error(fmt::format("Missing value for {}", name));
    // The next argument is taken whatever it looks like: "--db --sales" makes "--sales" the path.
    const std::string& value = args[++i];

    switch (kind) {
      case Kind::Path:
        o.db_path = value;
        have_db = true;
        break;
      case Kind::Count: {
        auto n = parse_number(value, kU64Max);
        if (!n) return usage_error(fmt::format("{} must be a positive integer, got: {}", name, value));
        if (name == "--sales") {
          o.sales = *n;
          have_sales = true;
        } else if (name == "--products") {
          products = *n;
        } else if (name == "--categories") {
          o.categories = *n;
        } else {
          o.cashiers = *n;
        }
        break;
      }
      case Kind::Date: {
        auto d = timeutil::days_from_date(value);
        if (!d) return usage_error(fmt::format("{} must use YYYY-MM-DD format, got: {}", name, value));
        if (name == "--from") {
          o.from_days = *d;
          have_from = true;
        } else {
          o.to_days = *d;
          have_to = true;
        }
        break;
      }
      case Kind::Percent: {
        // The 32-bit limit makes the cast below lossless. 4294967296 is refused here, while 101
        // passes and is refused by the range check after the loop.
        auto n = parse_number(value, kU32Max);
        if (!n) return usage_error(fmt::format("{} must be an integer, got: {}", name, value));
        (name == "--return-percent" ? o.return_percent : o.cancel_percent) = static_cast<std::uint32_t>(*n);
        break;
      }
      case Kind::Seed: {
        auto n = parse_number(value, kU64Max);
        if (!n) return usage_error("--seed must be an integer");
        o.seed = *n;
        break;
      }
    }
  }

  // Reached once every argument was read, so a malformed value is reported ahead of a missing
  // option. The order of these tests decides which message a command line with several faults
  // gets.
  if (!have_sales) return usage_error("--sales is required");
  if (!have_from) return usage_error("--from is required");
  if (!have_to) return usage_error("--to is required");
  if (!have_db || blank(o.db_path)) return usage_error("--db is required");
  // day_count() relies on this order: a negative difference would turn into a huge unsigned count.
  // Equal dates are one day.
  if (o.from_days > o.to_days) return usage_error("--from must be before or equal to --to");
  if (o.categories == 0 || o.cashiers == 0) return usage_error("--categories and --cashiers must be greater than 0");
  if (o.return_percent > 100 || o.cancel_percent > 100 || std::uint64_t{o.return_percent} + o.cancel_percent > 100)
    return usage_error("Return and cancel percentages must be 0..100 and their sum must not exceed 100");

  // A given count is used as it is, except that 0 becomes 1. The default follows the sales within
  // 50 to 5000: 900 sales give 45 and so 50, 10000 give 500, 250000 give 12500 and so 5000.
  if (products)
    o.products = *products == 0 ? 1 : *products;
  else
    o.products = std::clamp<std::uint64_t>(o.sales / 20, 50, 5000);
  return o;
}

}  // namespace varno::samplefill
