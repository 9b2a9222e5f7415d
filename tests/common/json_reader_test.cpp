// The JSON reader against nlohmann's own parser, which it stands in for: for
// every text of the table both give the same verdict and, where they accept
// it, the same value down to the type of every number and the order of keys.
#include "common/json_reader.hpp"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

namespace dashboard::common::detail {
namespace {

// The value with the type of every node spelled out, so that 1 (unsigned),
// -1 (signed) and 1.0 (double) differ, and keys show in their order.
std::string typed(const Json& v) {
  switch (v.type()) {
    case Json::value_t::object: {
      std::string out = "{";
      for (const auto& [key, member] : v.items()) out += Json(key).dump() + ":" + typed(member) + ",";
      return out + "}";
    }
    case Json::value_t::array: {
      std::string out = "[";
      for (const Json& element : v) out += typed(element) + ",";
      return out + "]";
    }
    case Json::value_t::number_unsigned: return "u" + v.dump();
    case Json::value_t::number_integer: return "i" + v.dump();
    case Json::value_t::number_float: return "f" + v.dump();
    default: return v.dump();
  }
}

std::optional<std::string> nlohmann_reading(const std::string& text) {
  Json v = Json::parse(text, nullptr, false);
  if (v.is_discarded()) return std::nullopt;
  return typed(v);
}

std::optional<std::string> our_reading(const std::string& text) {
  auto v = read_json(text);
  if (!v) return std::nullopt;
  return typed(*v);
}

const std::vector<std::string> TEXTS = {
    // Values of every kind, white space of every kind around and between them.
    "{}", "[]", " \t\r\n{ } ", "[ ]", "null", "true", "false", "\"\"", "0", "-0", "7", "-7",
    "{\"b\": 1, \"a\": [true, false, null], \"c\": {\"d\": \"e\"}}",
    "[1,2 , 3\n,\t4]", "{\"k\"\n:\n\"v\"\n}",
    // Numbers: the edges of 64 bits, beyond them, fractions and exponents.
    "9223372036854775807", "9223372036854775808", "-9223372036854775808", "-9223372036854775809",
    "18446744073709551615", "18446744073709551616", "123456789012345678901234567890",
    "-123456789012345678901234567890", "1.5", "-0.0", "0.1", "1e2", "1E+2", "1e-2", "2.5e-3", "1e308",
    "1e309", "-1e309", "1e-400", "4.9e-324", "0.30000000000000004", "1" + std::string(400, '0'),
    // Numbers that are not JSON.
    "01", "-", "+1", ".5", "1.", "1.e3", "1e", "1e+", "0x10", "1_000", "NaN", "Infinity", "-Infinity", "--1",
    "1 2",
    // Strings: escapes, surrogate pairs, control characters, UTF-8 as it is.
    "\"a\\\"b\\\\c\\/d\\b\\f\\n\\r\\t\"", "\"\\u0041\\u00e9\\uAC00\\uffff\"", "\"\\u0000\"",
    "\"\\ud83d\\ude00\"", "\"\\uD83D\\uDE00\"", "\"\\ud83d\"", "\"\\ude00\"", "\"\\ud83d\\u0041\"",
    "\"\\ud83dx\"", "\"\\ud83d\\\"\"", "\"\\u12\"", "\"\\u12g4\"", "\"\\x41\"", "\"\\'\"", "\"\\", "\"abc",
    "\"tab\tinside\"", "\"line\ninside\"", "\"\x1f\"", "\"\x7f\"", "\"한글 ΣΑΣ 😀\"", "\"<\\/script>\"",
    // Objects and arrays that are not JSON, and repeated keys.
    "{\"a\": 1, \"b\": 2, \"a\": 3}", "{\"a\": {\"x\": 1}, \"a\": [2]}", "{\"a\" 1}", "{\"a\": 1,}", "{,}",
    "{1: 2}", "{'a': 1}", "{\"a\": }", "{\"a\"}", "[1,]", "[,1]", "[1 2]", "[", "]", "{", "}", "[[[]]",
    "[]]", "{}}", "{\"a\": 1} x",
    // Literals that are not JSON, and nothing at all.
    "tru", "truex", "nul", "True", "NULL", "", " ", "\n",
};

TEST(JsonReader, ReadsEveryTextAsNlohmannDoes) {
  for (const std::string& text : TEXTS) {
    EXPECT_EQ(our_reading(text), nlohmann_reading(text)) << text;
  }
}

// A value nested as deep as allowed is read; one level more is refused
// without recursing into it.
TEST(JsonReader, RefusesNestingBeyondTheLimit) {
  std::string deepest = std::string(MAX_JSON_DEPTH, '[') + std::string(MAX_JSON_DEPTH, ']');
  EXPECT_TRUE(read_json(deepest).has_value());
  std::string deeper = "[" + deepest + "]";
  EXPECT_FALSE(read_json(deeper).has_value());
  std::string objects;
  for (int i = 0; i <= MAX_JSON_DEPTH; ++i) objects += "{\"k\": ";
  objects += "1" + std::string(MAX_JSON_DEPTH + 1, '}');
  EXPECT_FALSE(read_json(objects).has_value());
}

// Long strings come through whole, whatever lies around their escapes.
TEST(JsonReader, ReadsLongStringsWhole) {
  std::string base64(3 << 20, 'A');
  for (std::size_t i = 0; i < base64.size(); i += 4099) base64[i] = '/';
  std::string text = "[{\"base64\": \"" + base64 + "\", \"mime_type\": \"image/png\"}, \"x\\n" + base64 + "\"]";
  EXPECT_EQ(our_reading(text), nlohmann_reading(text));
}

}  // namespace
}  // namespace dashboard::common::detail
