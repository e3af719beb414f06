// The dispatcher with commands registered by the test: exact name match, states, every argument error
// text, record and list readers, the answer forms.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <future>

#include "cmd/dispatcher.h"
#include "cmd/session_state.h"
#include "core/app_error.h"
#include "support/fixture.h"

namespace varno {
namespace {

using nlohmann::json;

// Registers small commands and checks how the dispatcher matches names, parses payloads, reads
// arguments, demands states and turns results or exceptions into answer text. make_registry
// supplies the shared commands; its "echo" goes through the argument readers one after another and
// counts completed reads. DispatcherTest registers both session and app state, so its failures
// come from names, arguments or bodies, while the state tests build dispatchers with pieces left
// out. Payload text is parsed before a call, and parse errors are tested apart from the
// dispatcher.
struct Perm {
  bool inv, rep;
};

// The "echo" handler keeps a reference to the counter, so the counter must outlive the registry
// and each dispatcher that uses it.
cmd::Registry make_registry(std::atomic<int>& bodies) {
  cmd::Registry r;
  // Arguments are read in the order written here, and the first bad one ends the call. The error
  // table relies on this: a payload has to be valid up to the argument under test.
  r.add("echo", cmd::kAppSession, [&bodies](const cmd::Context&, const cmd::Args& a) -> cmd::Result {
    auto name = a.text("name");
    auto phone = a.opt_text("phone");
    auto flag = a.flag("isCash");
    auto width = a.opt_u8("paperWidth");
    auto perms = a.get<Perm>("permissions", [](const json& v) {
      // Fields are fetched by their position in this list, 0 for screen_inventory and 1 for
      // screen_reports. The record may arrive as an object or as an array in the same order, so
      // reordering the list changes both.
      cmd::RecordReader rr(v, "CashierPermissions",
                           {{"screen_inventory", cmd::FieldKind::Flag}, {"screen_reports", cmd::FieldKind::Flag}});
      return Perm{rr.flag(0), rr.flag(1)};
    });
    // The reader runs for each member and joins its two fields, so product "p" with quantity "1.5"
    // becomes "px1.5".
    auto lines = a.list<std::string>("lines", [](const json& v) {
      cmd::RecordReader rr(v, "CreateSaleLine",
                           {{"productId", cmd::FieldKind::Text}, {"quantity", cmd::FieldKind::Text}});
      return rr.text(0) + "x" + rr.text(1);
    });
    // Placed after the last read, so an unchanged counter shows that bad arguments stopped the
    // handler before its work.
    ++bodies;
    cmd::Json out;
    out["name"] = name;
    // An absent optional is written as an explicit null, so the key is present either way.
    out["phone"] = phone ? json(*phone) : json(nullptr);
    out["isCash"] = flag;
    out["paperWidth"] = width ? json(*width) : json(nullptr);
    out["perms"] = {perms.inv, perms.rep};
    out["lines"] = lines;
    return out;
  });
  // Reads no arguments, so any payload will do, and it needs only the session.
  r.add("nothing", cmd::kSession, [](const cmd::Context&, const cmd::Args&) -> cmd::Result { return nullptr; });
  // The body never touches the state; a refusal therefore comes from the kApp flag given at
  // registration.
  r.add("needs_state", cmd::kApp, [](const cmd::Context&, const cmd::Args&) -> cmd::Result { return 1; });
  r.add("fails", cmd::kSession, [](const cmd::Context&, const cmd::Args& a) -> cmd::Result {
    // The value is not used, but a call without id fails here with an argument error and never
    // reaches the throw.
    a.text("id");
    throw AppError::validation("Название не может быть пустым");
  });
  return r;
}

class DispatcherTest : public ::testing::Test {
 protected:
  // Relies on the members being declared as counter, registry, dispatcher: each is built from the
  // one before it, and destruction runs the other way.
  DispatcherTest() : registry_(make_registry(bodies_)), d_(registry_) {
    d_.manage_session(std::make_shared<cmd::SessionState>());
    d_.manage_app_state(std::make_shared<AppState>());
  }
  // The text is parsed first, so malformed JSON throws out of this helper and gives no answer.
  test::Answer call(const std::string& name, const std::string& payload_text) {
    return test::parse_answer(d_.call_payload(name, cmd::parse_payload(payload_text)));
  }
  std::atomic<int> bodies_{0};
  cmd::Registry registry_;
  Dispatcher d_;
};

// Leaves out the optional phone and paperWidth; it is the control showing that "echo" does run
// when its arguments are right.
const char* kGood =
    R"({"name":"A","isCash":true,"permissions":{"screen_inventory":true,"screen_reports":false},"lines":[]})";

TEST_F(DispatcherTest, AnswersTheResultAsCompactJson) {
  // Unknown keys are ignored, and of a repeated top-level key the last value counts, so the first
  // permissions object with its doubled x does no harm. The odd key in lines is U+001D followed by
  // "uplicate", an ordinary unknown member. The second line comes as an array and is read by
  // position.
  auto reply = d_.call_payload("echo", cmd::parse_payload(
                                           R"({"name":"Ана","phone":null,"isCash":false,"paperWidth":80,"extra":1,
    "permissions":{"x":1,"x":2},"permissions":{"screen_inventory":true,"screen_reports":false},"lines":[{"productId":"p","quantity":"1.5","\u001Duplicate":7},["q","2"]]})"));
  ASSERT_TRUE(reply.ok) << reply.json;
  EXPECT_EQ(
      reply.json,
      R"({"name":"Ана","phone":null,"isCash":false,"paperWidth":80,"perms":[true,false],"lines":["px1.5","qx2"]})");
  EXPECT_EQ(d_.call("nothing").json, "null");
}

TEST_F(DispatcherTest, ArgumentErrorsHaveTheFrameworkTexts) {
  // Payloads grow along the table to reach later arguments: permissions sent as [true,true] is
  // valid and lets the lines cases fail on lines. Some rows mark limits: 300 is above the u8
  // maximum of 255, and a key repeated inside a record is an error, although one repeated at the
  // top level is not.
  struct Case {
    const char* name;
    const char* payload;
    const char* text;
  } cases[] = {
      {"missing key", R"({})", "invalid args `name` for command `echo`: command echo missing required key name"},
      {"snake_case key", R"({"name":"A","is_cash":true})",
       "invalid args `isCash` for command `echo`: command echo missing required key isCash"},
      {"payload not an object", R"([1,2])",
       "invalid args `name` for command `echo`: command echo missing required key name"},
      {"integer for a string", R"({"name":7})",
       "invalid args `name` for command `echo`: invalid type: integer `7`, expected a string"},
      {"null for a required key", R"({"name":null})",
       "invalid args `name` for command `echo`: invalid type: null, expected a string"},
      {"string for a flag", R"({"name":"A","isCash":"yes"})",
       "invalid args `isCash` for command `echo`: invalid type: string \"yes\", expected a boolean"},
      {"optional of the wrong kind", R"({"name":"A","phone":5})",
       "invalid args `phone` for command `echo`: invalid type: integer `5`, expected a string"},
      {"whole number out of range", R"({"name":"A","isCash":true,"paperWidth":300})",
       "invalid args `paperWidth` for command `echo`: invalid value: integer `300`, expected u8"},
      {"float for a whole number", R"({"name":"A","isCash":true,"paperWidth":5.5})",
       "invalid args `paperWidth` for command `echo`: invalid type: floating point `5.5`, expected u8"},
      {"record missing field", R"({"name":"A","isCash":true,"permissions":{"screen_inventory":true}})",
       "invalid args `permissions` for command `echo`: missing field `screen_reports`"},
      {"record short array", R"({"name":"A","isCash":true,"permissions":[true]})",
       "invalid args `permissions` for command `echo`: invalid length 1, expected struct CashierPermissions with 2 "
       "elements"},
      {"record of the wrong kind", R"({"name":"A","isCash":true,"permissions":"x"})",
       "invalid args `permissions` for command `echo`: invalid type: string \"x\", expected struct CashierPermissions"},
      {"list of the wrong kind", R"({"name":"A","isCash":true,"permissions":[true,true],"lines":{}})",
       "invalid args `lines` for command `echo`: invalid type: map, expected a sequence"},
      {"list member repeats a key",
       R"({"name":"A","isCash":true,"permissions":[true,true],"lines":[{"productId":"p","quantity":"1","quantity":"2"}]})",
       "invalid args `lines` for command `echo`: duplicate field `quantity`"},
      {"member named like a hidden marker, text",
       R"({"name":"A","isCash":true,"permissions":[true,true],"lines":[{"productId":"p","\u001Duplicate":"quantity"}]})",
       "invalid args `lines` for command `echo`: missing field `quantity`"},
      {"member named like a hidden marker, number",
       R"({"name":"A","isCash":true,"permissions":[true,true],"lines":[{"productId":"p","\u001Duplicate":1}]})",
       "invalid args `lines` for command `echo`: missing field `quantity`"},
      {"repeated key in a record nested in a list",
       R"({"name":"A","isCash":true,"permissions":[true,true],"lines":[["p","1"],{"productId":"p","productId":"q"}]})",
       "invalid args `lines` for command `echo`: duplicate field `productId`"},
      {"list member field of the wrong kind",
       R"({"name":"A","isCash":true,"permissions":[true,true],"lines":[{"productId":1,"quantity":"1"}]})",
       "invalid args `lines` for command `echo`: invalid type: integer `1`, expected a string"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto a = call("echo", c.payload);
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.error_text(), c.text);
  }
  // None of the cases got past argument reading; the good payload that follows shows the same
  // command can succeed.
  EXPECT_EQ(bodies_.load(), 0);
  EXPECT_TRUE(call("echo", kGood).ok);
}

TEST_F(DispatcherTest, NameMatchIsExact) {
  // Wrong case, a trailing space and a bare prefix must all miss.
  for (const char* name : {"Nothing", "nothing ", "noth", "NOTHING"}) {
    auto reply = d_.call(name);
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(reply.json, json(std::string("Command ") + name + " not found").dump());
    // For an unknown name invoke returns false and must not run the callback; the caller learns of
    // it from the return value alone.
    EXPECT_FALSE(d_.invoke(name, cmd::Payload{}, [](Reply) { FAIL() << "answered an unknown name"; }));
  }
  EXPECT_TRUE(d_.call("nothing").ok);
}

TEST_F(DispatcherTest, RawBytesPayload) {
  // A bytes payload has no keys, so the first key read fails, with a text different from the one
  // for a missing key.
  auto a = test::parse_answer(d_.call_payload("echo", cmd::Payload::from_bytes("\x01\x02")));
  EXPECT_EQ(
      a.error_text(),
      "invalid args `name` for command `echo`: command echo expected a value for key name but the IPC call used a "
      "bytes payload");
  // A command without keys accepts any payload.
  EXPECT_TRUE(d_.call_payload("nothing", cmd::Payload::from_bytes("x")).ok);
}

TEST_F(DispatcherTest, AppErrorBecomesItsObject) {
  // The id is sent so that the handler gets past its argument read to the AppError.
  auto reply = d_.call("fails", json{{"id", "1"}});
  EXPECT_FALSE(reply.ok);
  EXPECT_EQ(reply.json, R"({"message":"Название не может быть пустым","type":"Validation"})");
}

// Two levels give "[[]]", or "[[" when left open.
std::string nested(std::size_t levels, bool closed = true) {
  return std::string(levels, '[') + (closed ? std::string(levels, ']') : "");
}

TEST(PayloadTextTest, UnreadableTextIsRefusedInOurOwnWords) {
  // Byte positions count from 1: in the third case the stray D0 follows nine bytes and is reported
  // as byte 10. The unclosed text of 70,000 brackets must be refused for its depth, not for its
  // missing end. 1e400 is valid in form but too large for a double, and is reported at its last
  // digit.
  const std::pair<std::string, const char*> cases[] = {
      {nested(129), "payload nested deeper than 128 levels"},
      {R"({"a":)" + nested(70'000, false), "payload nested deeper than 128 levels"},
      {"{\"name\":\"\xd0\"}", "payload is not valid UTF-8 (byte 10)"},
      {"{\"\xed\xa0\x80\":1}", "payload is not valid UTF-8 (byte 3)"},
      {R"({"name":"\ud800"})", "payload is not valid JSON (byte 16)"},
      {"not json", "payload is not valid JSON (byte 2)"},
      {"", "payload is not valid JSON (byte 1)"},
      {R"({"a":1,})", "payload is not valid JSON (byte 8)"},
      {"[1e400]", "payload is not valid JSON (byte 6)"},
  };
  for (const auto& [text, error] : cases) {
    SCOPED_TRACE(text);
    try {
      (void)cmd::parse_payload(text);
      // A non-fatal failure, so the remaining cases still run.
      ADD_FAILURE() << "accepted";
    } catch (const std::exception& e) {
      EXPECT_EQ(std::string(e.what()), error);
    }
  }
  // Exactly 128 levels is still accepted and comes back unchanged, one level below the first
  // refused text.
  EXPECT_EQ(cmd::parse_payload(nested(128)).value.dump(), nested(128));
}

// The JSON library starts its exception texts with a bracketed tag naming the exception; the
// answers must carry the message without it. The commands use kNone, so the dispatcher needs no
// states.
TEST(DispatcherAnswerTest, NoAnswerCarriesTheJsonLibrarysTag) {
  cmd::Registry r;
  r.add("text_result", cmd::kNone,
        [](const cmd::Context&, const cmd::Args&) -> cmd::Result { return std::string("a\xff"); });
  r.add("text_error", cmd::kNone,
        [](const cmd::Context&, const cmd::Args&) -> cmd::Result { throw AppError::database("a\xff"); });
  // Asking a number for a string makes the library itself throw; this must come out as an Internal
  // error object.
  r.add("library_failure", cmd::kNone,
        [](const cmd::Context&, const cmd::Args&) -> cmd::Result { return json(5).get<std::string>(); });
  r.add("list_result", cmd::kNone, [](const cmd::Context&, const cmd::Args&) -> cmd::Result {
    cmd::ArrayText list;
    // The bad byte is in the middle element. The answer must be the error alone, with nothing of
    // the "ok" element already added.
    for (const char* text : {"ok", "a\xff", "after"}) list.push_back(cmd::Json{{"name", text}});
    return list;
  });
  Dispatcher d(r);
  const std::pair<const char*, const char*> cases[] = {
      {"text_result", R"("invalid UTF-8 byte at index 1: 0xFF")"},
      {"list_result", R"("invalid UTF-8 byte at index 1: 0xFF")"},
      // A refusal keeps its text, the byte that is not UTF-8 shown as U+FFFD.
      {"text_error", "{\"message\":\"a\xEF\xBF\xBD\",\"type\":\"Database\"}"},
      {"library_failure", R"({"message":"type must be string, but is number","type":"Internal"})"},
  };
  for (const auto& [name, answer] : cases) {
    SCOPED_TRACE(name);
    auto reply = d.call(name);
    // The two result commands return normally, yet the reply is a failure because their value
    // cannot be written as JSON.
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(reply.json, answer);
  }
}

TEST(DispatcherAnswerTest, AListWrittenElementByElementIsTheTextOfTheWholeArray) {
  // No element, one element and several of mixed kinds: the cases where a separator could be
  // missing or superfluous.
  const cmd::Json cases[] = {
      cmd::Json::array(),
      {1},
      {cmd::Json{{"name", "Хлеб \"белый\"\n"}, {"barcode", nullptr}, {"n", 2}}, {1, 2}, "x", true, 1.5},
  };
  for (const auto& value : cases) {
    SCOPED_TRACE(value.dump());
    cmd::ArrayText list;
    for (const auto& element : value) list.push_back(element);
    EXPECT_EQ(list.size(), value.size());
    // take() is called on an rvalue and uses the list up, so the size is checked before it.
    EXPECT_EQ(std::move(list).take(), value.dump());
  }
}

TEST(DispatcherStateTest, UnregisteredAppStateIsRefusedButSessionOnlyCommandsWork) {
  std::atomic<int> bodies{0};
  auto registry = make_registry(bodies);
  Dispatcher d(registry);
  d.manage_session(std::make_shared<cmd::SessionState>());
  EXPECT_EQ(test::parse_answer(d.call("needs_state")).error_text(),
            "state not managed for field `state` on command `needs_state`");
  EXPECT_TRUE(d.call("nothing").ok);
  // The state can be added after calls have been made. The first registration returns true, a
  // second one false, and the command refused above then works.
  EXPECT_TRUE(d.manage_app_state(std::make_shared<AppState>()));
  EXPECT_FALSE(d.manage_app_state(std::make_shared<AppState>()));
  EXPECT_TRUE(d.call("needs_state").ok);
}

TEST(DispatcherStateTest, EachMissingStateIsRefusedInReadingOrder) {
  cmd::Registry r;
  // The body asks for handle, state and session in the order in which the refusals are expected.
  r.add("window_command", cmd::kHandle | cmd::kAppSession,
        [](const cmd::Context& ctx, const cmd::Args&) -> cmd::Result {
          (void)ctx.app_handle().dialogs();
          (void)ctx.state();
          (void)ctx.sess();
          return "ran";
        });
  // Declared outside the loop because each dispatcher gets a bare pointer to it, so it has to live
  // longer than they do.
  test::ScriptedApp app;
  const auto missing = [](const char* field) {
    return json(std::string("state not managed for field `") + field + "` on command `window_command`").dump();
  };
  // With several pieces absent the answer names only the first: nothing registered gives
  // app_handle, a window alone gives state.
  struct Case {
    const char* name;
    bool handle, state, session;
    std::string answer;
  } cases[] = {
      {"nothing registered", false, false, false, missing("app_handle")},
      {"no window", false, true, true, missing("app_handle")},
      {"window only", true, false, false, missing("state")},
      {"no session", true, true, false, missing("session")},
      {"everything", true, true, true, R"("ran")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new dispatcher for each case, so no registration carries over from the one before.
    Dispatcher d(r);
    if (c.handle) d.set_app_handle(&app);
    if (c.state) d.manage_app_state(std::make_shared<AppState>());
    if (c.session) d.manage_session(std::make_shared<cmd::SessionState>());
    auto reply = d.call("window_command");
    EXPECT_EQ(reply.ok, c.handle && c.state && c.session);
    EXPECT_EQ(reply.json, c.answer);
  }
}

TEST(DispatcherStateTest, CallsRunConcurrentlyOnTheRuntime) {
  cmd::Registry r;
  std::promise<void> second_ran;
  // A shared_future can be copied along with the handler that captures it, which a plain future
  // cannot.
  auto second_future = second_ran.get_future().share();
  r.add("first", cmd::kNone, [second_future](const cmd::Context&, const cmd::Args&) -> cmd::Result {
    // Finishes only after the call started later has run: both must be on the pool at once.
    second_future.wait();
    return "first";
  });
  r.add("second", cmd::kNone, [&second_ran](const cmd::Context&, const cmd::Args&) -> cmd::Result {
    // A promise can be set only once, so "second" may be called just once in this test.
    second_ran.set_value();
    return "second";
  });
  Dispatcher d(r);
  std::vector<std::string> answers;
  std::mutex mu;
  std::promise<void> both;
  // The two answers may arrive on different threads, so the lock guards the vector and the size
  // check. Exactly one callback sees size 2 and sets the promise.
  auto record = [&](Reply rep) {
    std::lock_guard lk(mu);
    answers.push_back(rep.json);
    if (answers.size() == 2) both.set_value();
  };
  ASSERT_TRUE(d.invoke("first", {}, record));
  ASSERT_TRUE(d.invoke("second", {}, record));
  // If calls ran one at a time, "first" would hold the only place and this wait would never end:
  // the test would hang, not report a mismatch.
  both.get_future().wait();
  // "first" cannot finish before "second" has run, so both answering proves they ran side by side.
  std::sort(answers.begin(), answers.end());
  // Sorted beforehand because the order of arrival is not fixed. The inner quotes belong to the
  // answers, which are JSON texts.
  EXPECT_EQ(answers, (std::vector<std::string>{"\"first\"", "\"second\""}));
}

}  // namespace
}  // namespace varno
