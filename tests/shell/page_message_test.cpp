// Reading a message the bridge script posts, from a real script engine: every text arrives whole, and a
// kind, name or argument text that is not valid text (a lone UTF-16 surrogate, raw or escaped) refuses the
// call instead of arriving cut at it.
#ifndef VARNO_NO_SHELL
#include <gtest/gtest.h>

#include <string>

#include "platform/bridge.h"

namespace varno::platform {
namespace {

// Evaluates `script` (a JavaScript expression) and reads its value as a posted message.
PageRead read_script(const std::string& script) {
  JSCContext* context = jsc_context_new();
  JSCValue* value = jsc_context_evaluate(context, script.c_str(), -1);
  PageRead read = read_page_message(value);
  g_object_unref(value);
  g_object_unref(context);
  return read;
}

struct WholeCase {
  const char* name;
  const char* script;
  PageMessage expected;
};

void PrintTo(const WholeCase& c, std::ostream* os) { *os << c.name; }

class ReadsWhole : public ::testing::TestWithParam<WholeCase> {};

TEST_P(ReadsWhole, KeepsEveryCharacter) {
  const auto& c = GetParam();
  PageRead read = read_script(c.script);
  const auto* message = std::get_if<PageMessage>(&read);
  ASSERT_NE(message, nullptr) << std::get<std::string>(read);
  EXPECT_EQ(message->kind, c.expected.kind);
  EXPECT_EQ(message->name, c.expected.name);
  EXPECT_EQ(message->args, c.expected.args);
}

INSTANTIATE_TEST_SUITE_P(
    Values, ReadsWhole,
    ::testing::Values(
        WholeCase{"plain", R"(({kind: 'invoke', name: 'get_users', args: '{}'}))", {"invoke", "get_users", "{}"}},
        WholeCase{"cyrillic_and_a_pair",
                  R"(({kind: 'invoke', name: 'create_category', args: JSON.stringify({name: 'Чай \uD83C\uDF75'})}))",
                  {"invoke", "create_category", "{\"name\":\"Чай \xF0\x9F\x8D\xB5\"}"}},
        WholeCase{"quotes_and_backslashes",
                  R"(({kind: 'framework', name: 'a"b\\c', args: '{"x":"\\\\u"}'}))",
                  {"framework", "a\"b\\c", R"({"x":"\\u"})"}},
        WholeCase{"escaped_pair_in_args",
                  R"(({kind: 'invoke', name: 'x', args: '{"n":"\\ud83c\\udf75"}'}))",
                  {"invoke", "x", R"({"n":"\ud83c\udf75"})"}},
        WholeCase{"nul_in_name",
                  R"(({kind: 'invoke', name: 'get_users\u0000; after', args: '{}'}))",
                  {"invoke", std::string("get_users\0; after", 17), "{}"}}),
    [](const auto& info) { return std::string(info.param.name); });

struct RefusedCase {
  const char* name;
  const char* script;
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class RefusesNotText : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusesNotText, WithOurText) {
  PageRead read = read_script(GetParam().script);
  ASSERT_TRUE(std::holds_alternative<std::string>(read));
  EXPECT_EQ(std::get<std::string>(read), kNotTextRefusal);
}

INSTANTIATE_TEST_SUITE_P(
    Values, RefusesNotText,
    ::testing::Values(
        RefusedCase{"high_in_name_end", R"(({kind: 'invoke', name: 'get_users\uD800', args: '{}'}))"},
        RefusedCase{"high_in_name_middle", R"(({kind: 'invoke', name: 'get_users\uD800; after', args: '{}'}))"},
        RefusedCase{"high_alone_as_name", R"(({kind: 'invoke', name: '\uD800', args: '{}'}))"},
        RefusedCase{"low_in_name_start", R"(({kind: 'invoke', name: '\uDC00get_users', args: '{}'}))"},
        RefusedCase{"reversed_pair_in_name", R"(({kind: 'invoke', name: 'a\uDC00\uD800', args: '{}'}))"},
        RefusedCase{"high_in_kind", R"(({kind: 'invoke\uDBFF', name: 'get_users', args: '{}'}))"},
        RefusedCase{"raw_high_in_args", R"(({kind: 'invoke', name: 'x', args: '{"n":"a\uD800"}'}))"},
        RefusedCase{"raw_low_in_args", R"(({kind: 'invoke', name: 'x', args: '{"n":"\uDFFFa"}'}))"},
        RefusedCase{"escaped_high_in_args", R"(({kind: 'invoke', name: 'x', args: JSON.stringify({n: 'a\uD800b'})}))"},
        RefusedCase{"escaped_low_in_args", R"(({kind: 'invoke', name: 'x', args: JSON.stringify({n: '\uDC00'})}))"},
        RefusedCase{"escaped_high_upper_case", R"(({kind: 'invoke', name: 'x', args: '{"n":"\\uDBFF"}'}))"},
        RefusedCase{"escaped_high_then_plain", R"(({kind: 'invoke', name: 'x', args: '{"n":"\\ud800\\u0041"}'}))"},
        RefusedCase{"escaped_high_in_a_key",
                    R"(({kind: 'invoke', name: 'x', args: JSON.stringify({['k\uD800']: 1})}))"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PageMessage, WhatIsNoMessageIsMalformed) {
  for (const char* script :
       {"42", "'text'", "({kind: 'invoke', name: 'x'})", "({kind: 'invoke', name: 1, args: '{}'})"}) {
    PageRead read = read_script(script);
    ASSERT_TRUE(std::holds_alternative<std::string>(read)) << script;
    EXPECT_EQ(std::get<std::string>(read), "malformed call") << script;
  }
}

}  // namespace
}  // namespace varno::platform
#endif
