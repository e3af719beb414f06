// The shell's own operations as the page calls them: each offered one reaches its service and answers
// JSON, the start-up's word that the first screen is drawn included, and anything else is refused with
// the framework's text.
#ifndef VARNO_NO_SHELL
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/framework_ops.h"

namespace varno::platform {
namespace {

struct Seen {
  int first_screens = 0;
  std::optional<bool> closed_with_destroy;
};

TEST(FrameworkOps, OfferedOperationsReachTheirServicesAndOthersAreRefused) {
  Seen seen;
  CloseRequests closes([](const std::string&) {}, [] {});
  FrameworkServices services{[] { return std::string(R"({"done":true})"); }, [&] { ++seen.first_screens; }, closes,
                             [&](bool destroy) { seen.closed_with_destroy = destroy; }};

  EXPECT_EQ(answer_framework("startup.status", "{}", services).json, R"({"done":true})");
  const Reply shown = answer_framework("startup.first_screen_shown", "{}", services);
  EXPECT_TRUE(shown.ok);
  EXPECT_EQ(shown.json, "null");
  EXPECT_EQ(seen.first_screens, 1);
  // Without the service (a shell that has nothing waiting) it is still answered.
  services.first_screen_shown = nullptr;
  EXPECT_TRUE(answer_framework("startup.first_screen_shown", "{}", services).ok);

  EXPECT_EQ(answer_framework("window.listen_close_requested", "{}", services).json, "1");
  EXPECT_TRUE(answer_framework("window.destroy", "{}", services).ok);
  EXPECT_EQ(seen.closed_with_destroy, true);
  EXPECT_TRUE(answer_framework("window.close", "{}", services).ok);
  EXPECT_EQ(seen.closed_with_destroy, false);

  for (const char* refused : {"window.set_title", "startup.status ", ""}) {
    SCOPED_TRACE(refused);
    const Reply reply = answer_framework(refused, "{}", services);
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(reply.json, json_text(std::string("framework operation `") + refused + "` is not allowed"));
  }
}

}  // namespace
}  // namespace varno::platform
#endif
