// samplefill's command line: the options record, the usage text and the reader that turns the argument
// list into options or into the exit (status and text) of a help request or a usage error.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace varno::samplefill {

struct GeneratorOptions {
  std::string db_path;  // verbatim, not trimmed
  std::uint64_t sales = 0;
  std::uint64_t products = 0;
  std::uint64_t categories = 12;
  std::uint64_t cashiers = 4;
  std::int64_t from_days = 0;  // days since 1970-01-01
  std::int64_t to_days = 0;    // inclusive
  std::uint32_t return_percent = 3;
  std::uint32_t cancel_percent = 1;
  std::uint64_t seed = 42;

  std::uint64_t day_count() const { return static_cast<std::uint64_t>(to_days - from_days) + 1; }
};

// How the process ends instead of running: the status and what goes to standard output or error.
struct CliExit {
  int status = 0;
  std::string out;
  std::string err;
};

using ParseResult = std::variant<GeneratorOptions, CliExit>;

// The 17-line usage text (each line ends with a newline); `program` is the name the program was started by.
std::string usage_text(std::string_view program);

// Arguments without the program name. Answers valid options, or the help exit (status 0) or a usage
// error (status 2), with the exact texts to print.
ParseResult parse_args(const std::vector<std::string>& args, std::string_view program);

}  // namespace varno::samplefill
