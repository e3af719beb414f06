// Which pages the window shows and accepts calls from: the program's own origin always, a development
// server's only when automation is on and the variable names an http origin on this machine.
#ifndef VARNO_NO_SHELL
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/bridge.h"

namespace varno::platform {
namespace {

struct DevServerCase {
  const char* name;
  bool automation;
  const char* value;
  std::optional<std::string> origin;
};

void PrintTo(const DevServerCase& c, std::ostream* os) { *os << c.name; }

class DevServerOrigin : public ::testing::TestWithParam<DevServerCase> {};

TEST_P(DevServerOrigin, ReadsTheVariable) {
  const auto& c = GetParam();
  EXPECT_EQ(dev_server_origin(c.automation, c.value), c.origin);
}

const std::optional<std::string> kNone;

INSTANTIATE_TEST_SUITE_P(
    Values, DevServerOrigin,
    ::testing::Values(DevServerCase{"vite_default", true, "http://127.0.0.1:5173", "http://127.0.0.1:5173"},
                      DevServerCase{"trailing_slash", true, "http://127.0.0.1:5173/", "http://127.0.0.1:5173"},
                      DevServerCase{"localhost", true, "http://localhost:5173", "http://localhost:5173"},
                      DevServerCase{"ipv6_loopback", true, "http://[::1]:5173", "http://[::1]:5173"},
                      DevServerCase{"no_port", true, "http://127.0.0.1", "http://127.0.0.1"},
                      DevServerCase{"upper_case", true, "HTTP://LocalHost:5173", "http://localhost:5173"},
                      DevServerCase{"without_automation", false, "http://127.0.0.1:5173", kNone},
                      DevServerCase{"unset", true, nullptr, kNone}, DevServerCase{"empty", true, "", kNone},
                      DevServerCase{"another_machine", true, "http://192.168.1.5:5173", kNone},
                      DevServerCase{"loopback_as_subdomain", true, "http://127.0.0.1.example.com:5173", kNone},
                      DevServerCase{"localhost_as_prefix", true, "http://localhostile.example:5173", kNone},
                      DevServerCase{"user_info", true, "http://127.0.0.1:5173@example.com", kNone},
                      DevServerCase{"path", true, "http://127.0.0.1:5173/app/", kNone},
                      DevServerCase{"query", true, "http://127.0.0.1:5173?x=1", kNone},
                      DevServerCase{"https", true, "https://127.0.0.1:5173", kNone},
                      DevServerCase{"other_scheme", true, "varno://localhost", kNone},
                      DevServerCase{"no_scheme", true, "127.0.0.1:5173", kNone},
                      DevServerCase{"empty_port", true, "http://127.0.0.1:", kNone},
                      DevServerCase{"port_out_of_range", true, "http://127.0.0.1:65536", kNone},
                      DevServerCase{"port_leading_zero", true, "http://127.0.0.1:05173", kNone},
                      DevServerCase{"port_not_a_number", true, "http://127.0.0.1:51a3", kNone}),
    [](const auto& info) { return std::string(info.param.name); });

struct PageCase {
  const char* name;
  const char* uri;
  bool shipped;  // accepted by the program as shipped
  bool dev;      // accepted with the development server http://127.0.0.1:5173
};

void PrintTo(const PageCase& c, std::ostream* os) { *os << c.uri; }

class PageAcceptance : public ::testing::TestWithParam<PageCase> {};

TEST_P(PageAcceptance, OwnOriginAlwaysDevServerOnlyWhenGiven) {
  const auto& c = GetParam();
  EXPECT_EQ(PageOrigins().accepts(c.uri), c.shipped);
  EXPECT_EQ(PageOrigins("http://127.0.0.1:5173").accepts(c.uri), c.dev);
}

INSTANTIATE_TEST_SUITE_P(
    Pages, PageAcceptance,
    ::testing::Values(PageCase{"own_entry", "varno://localhost/index.html", true, true},
                      PageCase{"own_route", "varno://localhost/index.html#/pos", true, true},
                      PageCase{"own_origin_bare", "varno://localhost", true, true},
                      PageCase{"own_query", "varno://localhost?x=1", true, true},
                      PageCase{"own_lookalike_host", "varno://localhost.example.com/", false, false},
                      PageCase{"own_scheme_other_port", "varno://localhost:8080/", false, false},
                      PageCase{"dev_root", "http://127.0.0.1:5173/", false, true},
                      PageCase{"dev_route", "http://127.0.0.1:5173/#/inventory", false, true},
                      PageCase{"dev_other_port", "http://127.0.0.1:5174/", false, false},
                      PageCase{"dev_longer_port", "http://127.0.0.1:51730/", false, false},
                      PageCase{"dev_user_info_trick", "http://127.0.0.1:5173@example.com/", false, false},
                      PageCase{"dev_other_loopback_name", "http://localhost:5173/", false, false},
                      PageCase{"remote", "https://example.com/", false, false},
                      PageCase{"file", "file:///etc/passwd", false, false},
                      PageCase{"blank", "about:blank", false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PageOrigins, StartPageIsTheOwnEntryUnlessADevServerIsGiven) {
  EXPECT_EQ(PageOrigins().start_page(), "varno://localhost/index.html");
  EXPECT_EQ(PageOrigins("http://127.0.0.1:5173").start_page(), "http://127.0.0.1:5173/");
}

}  // namespace
}  // namespace varno::platform
#endif
