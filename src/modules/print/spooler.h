// The print spooler as the printing commands see it: list the printers, send a finished byte stream to
// one as a raw job. The system's implementation sits in src/platform (CUPS); the program's assembly hands
// it to the commands.
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace varno::print {

struct SystemPrinter {
  std::string name;         // shown to the user and matched by the printing command
  std::string system_name;  // what a job is sent to (the same text)
};

enum class PrintFailure { FileFailure, PrintFailure, GenericFailure, ConverterFailure, JobFailure };

// The spooler layer's one error. display() is its diagnostic text:
// PrintersError { message: "…", failure: JobFailure, backtrace: <disabled> }
class PrintersError : public std::runtime_error {
 public:
  PrintersError(std::string message, PrintFailure failure);
  const std::string& message() const { return message_; }
  PrintFailure failure() const { return failure_; }
  std::string display() const;

 private:
  std::string message_;
  PrintFailure failure_;
};

class Spooler {
 public:
  virtual ~Spooler() = default;
  // In the spooler's order; empty when there are none or the spooler cannot be asked.
  virtual std::vector<SystemPrinter> list_printers() = 0;
  // One raw job of one copy, named after the current time in milliseconds; answers the job id.
  // A job that cannot be created, written or finished is cancelled and throws PrintersError.
  virtual std::uint32_t print_raw_job(const SystemPrinter& printer, std::span<const std::uint8_t> data) = 0;
};

}  // namespace varno::print
