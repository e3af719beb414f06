// The program's command line: its three options and the texts it prints for them.
#include "app/command_line.h"

#include <fmt/format.h>

#include "core/app_info.h"
#include "core/version.h"

namespace varno {

// Sorts the arguments into one CommandLine for the caller to act on, and builds the texts printed
// for help and versions. Reading takes two passes, both from index 1 since argv[0] is the
// program's name: the first looks only for a help request, so that one placed after an unknown
// argument still wins. The second collects the rest.
CommandLine read_command_line(int argc, char** argv) {
  CommandLine line;
  for (int i = 1; i < argc; ++i) {
    // A null entry is read as an empty string, because a string_view cannot be built from a null
    // pointer.
    const std::string_view a = argv[i] ? argv[i] : "";
    if (a == "-h" || a == "--help") return CommandLine{CommandLine::Action::Help, false, {}};
  }
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i] ? argv[i] : "";
    if (a == "--automation") {
      line.automation = true;
    } else if (a == "--version") {
      // Recorded without returning, so that a later unknown argument is still found: "--version
      // --bogus" ends as Unknown with "--bogus".
      line.action = CommandLine::Action::Version;
    } else {
      return CommandLine{CommandLine::Action::Unknown, false, std::string(a)};
    }
  }
  return line;
}

std::string usage_text() {
  return "Varno POS: point of sale and stock keeping for small shops.\n"
         "\n"
         "Usage:\n"
         "  varno [--automation]\n"
         "  varno --version\n"
         "  varno --help\n"
         "\n"
         "Options:\n"
         "  --automation            Let WebKitWebDriver drive the window (for tests)\n"
         "  --version               Print the versions and exit\n"
         "  -h, --help              Print this help and exit\n"
         "\n"
         "GTK's own options (--display, --class, --name, --gtk-module …) are read as GTK reads them.\n"
         "The shop's data is kept in $XDG_DATA_HOME/kz.varno.pos (else ~/.local/share/kz.varno.pos).\n";
}

std::string version_text() {
  return fmt::format("Varno {} (program file {}, revision {})\n", kAppVersion, kProgramVersion,
                     kBuildRevision.empty() ? std::string_view("unknown") : kBuildRevision);
}

}  // namespace varno
