// How a request for a path of the program's own origin is answered from the asset table: query and
// fragment ignored, percent-escapes decoded, fallbacks to the entry document, the file decompressed whole
// per request, and its content type. GTK-free; the scheme handler only carries the answer to WebKit.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/assets.h"

namespace varno::platform {

using AssetLookup = std::function<const Asset*(std::string_view path)>;

// The Content-Security-Policy every answer carries: scripts, styles, fonts, images and connections only
// from the program's own scheme, so no inline script, no eval, nothing from the network or another scheme;
// no plugins, frames, forms or base address. Styles that Vue and Chart.js set through the CSSOM are not
// style attributes and need no 'unsafe-inline'.
inline constexpr const char* kContentSecurityPolicy =
    "default-src 'none'; script-src varno:; style-src varno:; font-src varno:; img-src varno:; "
    "connect-src varno:; object-src 'none'; frame-src 'none'; base-uri 'none'; form-action 'none'";

struct ServedFile {
  std::string path;          // the table entry that answered ("/index.html" for every fallback)
  std::string content_type;  // "text/html", "text/javascript", …
  std::string body;          // decompressed
};

// The request's path as looked up: query and fragment cut, percent-escapes decoded, one trailing "/"
// removed. `target` is the part of the address after the origin ("/assets/x.js?v=1", "/", "").
std::string request_path(std::string_view target);

// The table key that answers `target`: the path itself, else with ".html", else with "/index.html", else
// "/index.html". nullptr only when even the entry document is missing.
const Asset* resolve_asset(std::string_view target, const AssetLookup& lookup);

// Fonts are recognised by their content; everything else by the extension of `path`, an unknown or missing
// one being "text/html".
std::string content_type_for(std::string_view path, std::string_view body);

// The whole answer; nullopt when no entry answers or its stream does not decompress to its recorded size.
std::optional<ServedFile> serve(std::string_view target, const AssetLookup& lookup = find_asset);

// One Brotli stream decompressed to exactly `size` bytes; nullopt on any other outcome.
std::optional<std::string> brotli_decompress(std::string_view stream, std::size_t size);

}  // namespace varno::platform
