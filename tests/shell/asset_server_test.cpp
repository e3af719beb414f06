// The serving rules of the program's own origin: path normalisation, fallbacks to the entry document,
// content types, over a small table of our own; and the real table compared file by file with the built
// front end (every file present, every one a Brotli stream with a 22-bit window).
#ifndef VARNO_NO_SHELL
#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/asset_server.h"

namespace varno::platform {
namespace {

std::string compress(const std::string& data) {
  std::string out(BrotliEncoderMaxCompressedSize(data.size()) + 16, '\0');
  size_t size = out.size();
  EXPECT_TRUE(BrotliEncoderCompress(11, 22, BROTLI_MODE_GENERIC, data.size(),
                                    reinterpret_cast<const uint8_t*>(data.data()), &size,
                                    reinterpret_cast<uint8_t*>(out.data())));
  out.resize(size);
  return out;
}

// A table of our own, standing in for a full build (fonts included).
class TestTable {
 public:
  TestTable() {
    using namespace std::string_literals;
    add("/index.html", "<!doctype html><title>entry</title>");
    add("/about.html", "<p>about</p>");
    add("/docs/index.html", "<p>docs</p>");
    add("/assets/index-AbCd1234.js", "export const x = 1");
    add("/assets/index-AbCd1234.css", "body{margin:0}");
    add("/assets/name with space-AbCd1234.js", "export {}");
    add("/favicon.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>");
    add("/assets/primeicons-AbCd1234.woff2", "wOF2\0\1\0\0font"s);
    add("/assets/primeicons-AbCd1234.woff", "wOFF\0\1\0\0font"s);
    add("/assets/primeicons-AbCd1234.ttf", "\0\1\0\0\0\x0btable"s);
    add("/assets/primeicons-AbCd1234.eot", "\x10\x20\0\0\2\0eot"s);
    add("/assets/font-blob", "wOF2\0\1\0\0font"s);
    add("/data.json", "{}");
  }
  AssetLookup lookup() const {
    return [this](std::string_view path) -> const Asset* {
      auto it = entries_.find(std::string(path));
      return it == entries_.end() ? nullptr : &it->second.asset;
    };
  }

 private:
  struct Stored {
    std::string path, data;
    Asset asset;
  };
  void add(const std::string& path, const std::string& body) {
    auto& s = entries_[path];
    s.path = path;
    s.data = compress(body);
    s.asset = Asset{s.path, s.data, body.size()};
  }
  std::map<std::string, Stored> entries_;
};

struct ServeCase {
  const char* name;
  const char* target;
  const char* path;  // the entry that answers
  const char* type;
};

void PrintTo(const ServeCase& c, std::ostream* os) { *os << c.target; }

class ServingRules : public ::testing::TestWithParam<ServeCase> {};

TEST_P(ServingRules, AnswersTheEntryAndItsType) {
  static const TestTable table;
  const ServeCase& c = GetParam();
  auto file = serve(c.target, table.lookup());
  ASSERT_TRUE(file.has_value());
  EXPECT_EQ(file->path, c.path);
  EXPECT_EQ(file->content_type, c.type);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ServingRules,
    ::testing::Values(
        ServeCase{"Root", "/", "/index.html", "text/html"}, ServeCase{"EmptyPath", "", "/index.html", "text/html"},
        ServeCase{"EntryByName", "/index.html", "/index.html", "text/html"},
        ServeCase{"UnknownAssetFallsBackToEntry", "/assets/PosView-OldBuild.js", "/index.html", "text/html"},
        ServeCase{"CaseSensitive", "/Favicon.svg", "/index.html", "text/html"},
        ServeCase{"HtmlSuffix", "/about", "/about.html", "text/html"},
        ServeCase{"FolderIndexWithTrailingSlash", "/docs/", "/docs/index.html", "text/html"},
        ServeCase{"QueryAndFragmentIgnored", "/index.html?x=1#/pos", "/index.html", "text/html"},
        ServeCase{"HashRoute", "/#/pos", "/index.html", "text/html"},
        ServeCase{"Script", "/assets/index-AbCd1234.js", "/assets/index-AbCd1234.js", "text/javascript"},
        ServeCase{"Stylesheet", "/assets/index-AbCd1234.css", "/assets/index-AbCd1234.css", "text/css"},
        ServeCase{"PercentEscapesDecoded", "/assets/name%20with%20space-AbCd1234.js",
                  "/assets/name with space-AbCd1234.js", "text/javascript"},
        ServeCase{"Svg", "/favicon.svg", "/favicon.svg", "image/svg+xml"},
        ServeCase{"FontWithQuery", "/assets/primeicons-AbCd1234.woff2?v=7", "/assets/primeicons-AbCd1234.woff2",
                  "application/font-woff"},
        ServeCase{"FontWithFragmentQuery", "/assets/primeicons-AbCd1234.eot?#iefix", "/assets/primeicons-AbCd1234.eot",
                  "application/octet-stream"},
        ServeCase{"Woff", "/assets/primeicons-AbCd1234.woff", "/assets/primeicons-AbCd1234.woff",
                  "application/font-woff"},
        ServeCase{"TrueType", "/assets/primeicons-AbCd1234.ttf", "/assets/primeicons-AbCd1234.ttf",
                  "application/font-sfnt"},
        ServeCase{"FontKnownByContent", "/assets/font-blob", "/assets/font-blob", "application/font-woff"},
        ServeCase{"UnknownExtensionIsHtml", "/data.json", "/data.json", "text/html"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Serving, DecompressesTheWholeFile) {
  const TestTable table;
  auto file = serve("/", table.lookup());
  ASSERT_TRUE(file.has_value());
  EXPECT_EQ(file->body, "<!doctype html><title>entry</title>");
}

TEST(Serving, NoEntryDocumentNoAnswer) {
  EXPECT_FALSE(serve("/", [](std::string_view) -> const Asset* { return nullptr; }).has_value());
}

TEST(Serving, CorruptStreamIsNoAnswer) {
  const std::string garbage = "not brotli at all";
  const Asset broken{"/index.html", garbage, 100};
  EXPECT_FALSE(serve("/", [&](std::string_view) { return &broken; }).has_value());
}

// ---- the table compiled into the program ----

std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(CompiledTable, HoldsEveryBuiltFileAsBrotliWithA22BitWindow) {
  const std::filesystem::path dist = VARNO_UI_DIST;
  std::size_t files = 0;
  for (const auto& item : std::filesystem::recursive_directory_iterator(dist)) {
    if (!item.is_regular_file()) continue;
    ++files;
    const std::string key = "/" + std::filesystem::relative(item.path(), dist).generic_string();
    SCOPED_TRACE(key);
    const Asset* asset = find_asset(key);
    ASSERT_NE(asset, nullptr);
    // The stream header's window bits: 1, then 5 (17 + 5 = 22), least significant bit first.
    ASSERT_FALSE(asset->brotli.empty());
    EXPECT_EQ(static_cast<unsigned char>(asset->brotli[0]) & 0x0F, 0x0B);
    EXPECT_EQ(brotli_decompress(asset->brotli, asset->size), read_file(item.path()));
  }
  EXPECT_GE(files, 2u);
  EXPECT_EQ(all_assets().size(), files);
}

TEST(CompiledTable, ServesTheEntryDocumentAndItsIndexScript) {
  const std::filesystem::path dist = VARNO_UI_DIST;
  const std::string index = read_file(dist / "index.html");
  auto root = serve("/");
  ASSERT_TRUE(root.has_value());
  EXPECT_EQ(root->body, index);
  EXPECT_EQ(root->content_type, "text/html");

  std::smatch m;
  ASSERT_TRUE(std::regex_search(
      index, m, std::regex(R"re(<script type="module" crossorigin src="(/assets/index-[\w-]{8}\.js)")re")));
  auto script = serve(m[1].str());
  ASSERT_TRUE(script.has_value());
  EXPECT_EQ(script->path, m[1].str());
  EXPECT_EQ(script->content_type, "text/javascript");
  EXPECT_EQ(script->body, read_file(dist / m[1].str().substr(1)));
}

}  // namespace
}  // namespace varno::platform
#endif
