// The system's fonts folder and the receipt fonts in it. On Linux the folder is configurable, so tests and
// people without the font packages can point it elsewhere; the files are those of Debian's font packages.
#pragma once

#include <filesystem>
#include <vector>

#include "modules/print/fonts.h"

namespace varno::platform {

// $VARNO_FONTS_DIR when set and not empty, else /usr/share/fonts/truetype; read at every call.
std::filesystem::path fonts_folder();
// The receipt fonts in the order they are tried: DejaVu Sans Mono Bold, DejaVu Sans Mono, Liberation Mono
// Bold, Liberation Mono, Liberation Sans, under the given folder.
std::vector<std::filesystem::path> receipt_font_files(const std::filesystem::path& folder = fonts_folder());

// The receipt fonts of the current fonts folder, for the printing commands.
print::FontSource& system_fonts();

}  // namespace varno::platform
