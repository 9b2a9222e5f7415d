// The JSON writer's separators, character policies and indentation, and the
// reader's refusals.
#include "common/json_text.hpp"

#include <gtest/gtest.h>

namespace dashboard::common {
namespace {

// Keys are expected in the order they were inserted; a map sorted by name would put "deleted"
// before "ok". The list mixes an integer, a string, null and a double, so 1 and 1.5 must keep
// their own number forms, and an empty object is written as {} with nothing inside.
TEST(JsonText, WritesWithSpacedSeparatorsInKeyOrder) {
  Json v = Json::object();
  v["ok"] = true;
  v["deleted"] = 2;
  v["list"] = Json::array({1, "a", nullptr, 1.5});
  v["empty"] = Json::object();
  EXPECT_EQ(json_text(v), "{\"ok\": true, \"deleted\": 2, \"list\": [1, \"a\", null, 1.5], \"empty\": {}}");
}

TEST(JsonText, StringEscapesByCharacterPolicy) {
  struct {
    std::string input, ascii, as_is;
  } cases[] = {
      {"공문", "\"\\uacf5\\ubb38\"", "\"공문\""},
      {"😀", "\"\\ud83d\\ude00\"", "\"😀\""},
      {"\"\\\n\r\t\x01", "\"\\\"\\\\\\n\\r\\t\\u0001\"", "\"\\\"\\\\\\n\\r\\t\\u0001\""},
      {"a\xff", "\"a\\ufffd\"", "\"a\xEF\xBF\xBD\""},
      {"</script>", "\"</script>\"", "\"</script>\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(json_string(c.input, JsonChars::ascii_only), c.ascii) << c.input;
    EXPECT_EQ(json_string(c.input, JsonChars::as_is), c.as_is) << c.input;
  }
}

TEST(JsonText, IndentedFormPutsEveryElementOnItsOwnLine) {
  Json v = Json::array({Json{{"role", "user"}, {"content", "안녕"}}, Json::array()});
  // Two blanks are added per level: the object stands at two, its members at four. An empty array
  // stays [] on one line, both as an element and as the whole value.
  EXPECT_EQ(json_text_indented(v, 2),
            "[\n  {\n    \"role\": \"user\",\n    \"content\": \"안녕\"\n  },\n  []\n]");
  EXPECT_EQ(json_text_indented(Json::array(), 2), "[]");
}

TEST(JsonText, ReaderRefusesWhatIsNotJsonText) {
  // A byte order mark and a byte that is not UTF-8 are refused just as broken syntax is, with an
  // empty optional as the answer.
  for (const std::string bad : {"", "{", "\xEF\xBB\xBF{}", "{\"a\": \"\xff\"}", "[1,]", "NaN"}) {
    EXPECT_FALSE(parse_json(bad).has_value()) << bad;
  }
  // Blanks around the value are accepted, and b stays before a as in the text.
  auto v = parse_json(" {\"b\": 1, \"a\": [true]} ");
  ASSERT_TRUE(v.has_value());
  EXPECT_EQ(json_text(*v), "{\"b\": 1, \"a\": [true]}");
}

// Wraps inner in depth arrays: nested(2, "1") gives [[1]].
std::string nested(int depth, const std::string& inner = "") {
  return std::string(static_cast<std::size_t>(depth), '[') + inner + std::string(static_cast<std::size_t>(depth), ']');
}

TEST(JsonText, ReaderRefusesNestingDeeperThanItsLimit) {
  const std::string many_brackets(1000, '[');
  // Objects count as levels too, so an object around MAX_JSON_DEPTH arrays is one too deep.
  // Brackets inside strings must count neither up nor down, and an escaped quote must not end the
  // string.
  struct {
    std::string text;
    bool accepted;
  } cases[] = {
      {nested(MAX_JSON_DEPTH), true},
      {nested(MAX_JSON_DEPTH + 1), false},
      {"{\"a\": " + nested(MAX_JSON_DEPTH) + "}", false},
      {nested(1000000), false},  // would overrun the stack of any recursive walk
      {"[\"" + many_brackets + "\"]", true},                 // brackets inside a string are text
      {"[\"\\\"" + many_brackets + "\"]", true},           // so are those after an escaped quote
      {nested(MAX_JSON_DEPTH - 1, "\"]]]]\""), true},
  };
  for (const auto& c : cases) {
    // The cut keeps a failure of the million-level text from flooding the output.
    EXPECT_EQ(parse_json(c.text).has_value(), c.accepted) << c.text.substr(0, 120);
  }
}

TEST(JsonText, ScriptSafeLeavesNoLessThanSign) {
  EXPECT_EQ(script_safe("[\"</script><!--<script><//\"]"),
            "[\"\\u003c/script>\\u003c!--\\u003cscript>\\u003c//\"]");
  EXPECT_EQ(parse_json(script_safe(json_text(Json("a<!--<script></script>b")))), Json("a<!--<script></script>b"));
}

TEST(JsonText, ValuesReadAsText) {
  Json v = parse_json("{\"s\": \" x \", \"n\": 3, \"z\": null, \"a\": [1]}").value();
  // A string comes without quotes and untrimmed; other values come as their JSON text. Null, a
  // missing key and a value that is no object all give empty text.
  EXPECT_EQ(json_as_text(v, "s"), " x ");
  EXPECT_EQ(json_as_text(v, "n"), "3");
  EXPECT_EQ(json_as_text(v, "z"), "");
  EXPECT_EQ(json_as_text(v, "missing"), "");
  EXPECT_EQ(json_as_text(v, "a"), "[1]");
  EXPECT_EQ(json_as_text(Json::array(), "s"), "");
}

}  // namespace
}  // namespace dashboard::common
