// The fonts folder on Linux and the receipt fonts under it. Nothing is read from the files here; the
// formatter opens them when it prints.
#include "platform/system_fonts.h"

#include <cstdlib>

namespace varno::platform {

std::filesystem::path fonts_folder() {
  const char* dir = std::getenv("VARNO_FONTS_DIR");
  return (dir && *dir) ? std::filesystem::path(dir) : std::filesystem::path("/usr/share/fonts/truetype");
}

std::vector<std::filesystem::path> receipt_font_files(const std::filesystem::path& folder) {
  return {folder / "dejavu" / "DejaVuSansMono-Bold.ttf", folder / "dejavu" / "DejaVuSansMono.ttf",
          folder / "liberation" / "LiberationMono-Bold.ttf", folder / "liberation" / "LiberationMono-Regular.ttf",
          folder / "liberation" / "LiberationSans-Regular.ttf"};
}

print::FontSource& system_fonts() {
  struct SystemFonts : print::FontSource {
    std::vector<std::filesystem::path> receipt_font_files() override { return platform::receipt_font_files(); }
  };
  static SystemFonts fonts;
  return fonts;
}

}  // namespace varno::platform
