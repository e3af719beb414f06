// Where the receipt fonts come from, as the printing commands see it: the font files in the order the
// formatter tries them. The system's lookup sits in src/platform; the program's assembly hands it to the
// commands, and tests that need their own files pass them to the formatter directly.
#pragma once

#include <filesystem>
#include <vector>

namespace varno::print {

class FontSource {
 public:
  virtual ~FontSource() = default;
  // Looked up afresh at every call, so the next receipt sees a changed folder.
  virtual std::vector<std::filesystem::path> receipt_font_files() = 0;
};

}  // namespace varno::print
