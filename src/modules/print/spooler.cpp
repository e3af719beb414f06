// The spooler layer's error and its diagnostic text.
#include "modules/print/spooler.h"

#include <fmt/format.h>

#include "core/log.h"

namespace varno::print {

namespace {

// Builds the spooler error and spells it out for logs and messages, with the failure kind written
// as its enumerator's name; a value outside the enumerators reads as GenericFailure.
const char* failure_name(PrintFailure f) {
  switch (f) {
    case PrintFailure::FileFailure: return "FileFailure";
    case PrintFailure::PrintFailure: return "PrintFailure";
    case PrintFailure::GenericFailure: return "GenericFailure";
    case PrintFailure::ConverterFailure: return "ConverterFailure";
    case PrintFailure::JobFailure: return "JobFailure";
  }
  return "GenericFailure";
}

}  // namespace

// The base class is initialised first and copies the text; only afterwards is the parameter moved
// into message_.
PrintersError::PrintersError(std::string message, PrintFailure failure)
    : std::runtime_error(message), message_(std::move(message)), failure_(failure) {}

std::string PrintersError::display() const {
  return fmt::format("PrintersError {{ message: {}, failure: {}, backtrace: <disabled> }}", log::debug_quoted(message_),
                     failure_name(failure_));
}

}  // namespace varno::print
