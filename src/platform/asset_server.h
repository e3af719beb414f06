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
