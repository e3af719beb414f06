// Serving the asset table: path rules, lookup with fallbacks, Brotli decoding, content types.
#include "platform/asset_server.h"

#include <brotli/decode.h>

#include <array>
#include <utility>

namespace varno::platform {

namespace {

// Returns -1 for a character that is no hex digit; percent_decode tests for it before combining
// the digits.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "%41" becomes "A"; a "%" not followed by two hex digits stays as it is.
std::string percent_decode(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    // Both digits must lie inside the text: "%41" passes at i = 0 since 2 < 3, while "%4" is
    // copied as it stands.
    if (s[i] == '%' && i + 2 < s.size()) {
      int hi = hex_value(s[i + 1]), lo = hex_value(s[i + 2]);
      if (hi >= 0 && lo >= 0) {
        // For "%41" this is 4 * 16 + 1 = 65, "A". Output is not scanned again, so "%2541" yields
        // "%41".
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    out += s[i];
  }
  return out;
}

// substr clamps to the body's length, so a body shorter than the magic compares unequal.
bool starts_with_bytes(std::string_view body, std::string_view magic) { return body.substr(0, magic.size()) == magic; }

// The extension keeps its dot. Only the last path segment is searched, so "/v1.2/app" has none.
std::string_view extension_of(std::string_view path) {
  auto slash = path.rfind('/');
  auto name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  auto dot = name.rfind('.');
  return dot == std::string_view::npos ? std::string_view{} : name.substr(dot);
}

}  // namespace

std::string request_path(std::string_view target) {
  // Cutting comes before decoding, so an escaped "%3F" stays in the path as "?" and starts no
  // query.
  auto cut = target.find_first_of("?#");
  if (cut != std::string_view::npos) target = target.substr(0, cut);
  std::string path = percent_decode(target);
  // "/" becomes empty here, which resolve_asset maps to the entry document.
  if (!path.empty() && path.back() == '/') path.pop_back();
  return path;
}

const Asset* resolve_asset(std::string_view target, const AssetLookup& lookup) {
  std::string path = request_path(target);
  if (path.empty())
    path = "index.html";
  else if (path.front() == '/')
    path.erase(0, 1);
  const std::string key = "/" + path;
  // "/about" tries "/about", "/about.html", then "/about/index.html"; the first hit wins.
  for (const std::string& candidate : {key, key + ".html", key + "/index.html"})
    if (const Asset* a = lookup(candidate)) return a;
  return lookup("/index.html");
}

std::string content_type_for(std::string_view path, std::string_view body) {
  using namespace std::string_view_literals;
  if (starts_with_bytes(body, "wOFF"sv) || starts_with_bytes(body, "wOF2"sv)) return "application/font-woff";
  // The sv suffix keeps the NUL bytes; as a plain C string this magic would be empty and match
  // every body.
  if (starts_with_bytes(body, "\x00\x01\x00\x00\x00"sv) || starts_with_bytes(body, "OTTO"sv))
    return "application/font-sfnt";
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 8> kByExtension{{
      {".html", "text/html"},
      {".js", "text/javascript"},
      {".css", "text/css"},
      {".svg", "image/svg+xml"},
      {".woff", "application/font-woff"},
      {".woff2", "application/font-woff"},
      {".ttf", "application/font-sfnt"},
      {".eot", "application/octet-stream"},
  }};
  const auto ext = extension_of(path);
  for (const auto& [e, type] : kByExtension)
    if (e == ext) return std::string(type);
  return "text/html";
}

std::optional<std::string> brotli_decompress(std::string_view stream, std::size_t size) {
  std::string out(size, '\0');
  // Passed in as the buffer's capacity, and set by the decoder to the bytes written. Output longer
  // than `size` fails to decode; shorter output is caught by the comparison.
  std::size_t decoded = size;
  auto* dst = reinterpret_cast<uint8_t*>(out.data());
  // The decoder refuses a null output buffer even for an empty file.
  uint8_t empty_dst = 0;
  if (size == 0) dst = &empty_dst;
  if (BrotliDecoderDecompress(stream.size(), reinterpret_cast<const uint8_t*>(stream.data()), &decoded, dst) !=
          BROTLI_DECODER_RESULT_SUCCESS ||
      decoded != size)
    return std::nullopt;
  return out;
}

std::optional<ServedFile> serve(std::string_view target, const AssetLookup& lookup) {
  const Asset* asset = resolve_asset(target, lookup);
  if (!asset) return std::nullopt;
  auto body = brotli_decompress(asset->brotli, asset->size);
  if (!body) return std::nullopt;
  ServedFile file;
  file.path = std::string(asset->path);
  // Typed by the entry's path, not the requested one, and before the body is moved away below.
  file.content_type = content_type_for(asset->path, *body);
  file.body = std::move(*body);
  return file;
}

}  // namespace varno::platform
