// JSON text: the one writer of JSON in the system, and a lenient reader.
// The writer uses ", " and ": " as separators (or two-space indentation), writes
// keys in the order they hold, replaces invalid UTF-8 in strings by U+FFFD and
// never throws.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace dashboard::common {

using Json = nlohmann::ordered_json;

enum class JsonChars { ascii_only, as_is };

// One line, separators ", " and ": ". With ascii_only every non-ASCII
// character is written as \u escapes (surrogate pairs beyond the BMP).
std::string json_text(const Json& value, JsonChars chars = JsonChars::ascii_only);

// Indented form: `indent` spaces per level, a line break after every element
// and key, ": " after keys; empty arrays and objects as [] and {}.
std::string json_text_indented(const Json& value, int indent, JsonChars chars = JsonChars::as_is);

// A JSON string literal for `text`.
std::string json_string(std::string_view text, JsonChars chars = JsonChars::ascii_only);

// Deepest nesting of arrays and objects that parse_json accepts. What we read
// is a few levels deep; far deeper text would make every recursive walk over
// the value (writing, copying, comparing) overrun the thread's stack.
inline constexpr int MAX_JSON_DEPTH = 100;

// Walks `text` from `from`, calling `visit(c, i)` for every character `c` at
// index `i` that stands outside a JSON string literal (the literals, their
// quotes and escapes are stepped over). Gives the index of the first character
// for which `visit` returns true, or npos.
template <class Visit>
std::size_t find_outside_strings(std::string_view text, std::size_t from, Visit visit) {
  bool in_string = false;
  for (std::size_t i = from; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (visit(c, i)) {
      return i;
    }
  }
  return std::string_view::npos;
}

// Parses JSON text; nothing when it is not valid JSON (a leading byte-order
// mark included), not valid UTF-8, or nested deeper than MAX_JSON_DEPTH.
std::optional<Json> parse_json(std::string_view text);

// Writes every "<" as "\u003c", so the JSON text can stand inside a script
// element: no text can close it early ("</script") or open an HTML comment with
// a script tag after it ("<!--<script"), which would keep its real end tag from
// closing it. JSON.parse gives the same value back. REQUIRES: `json` is JSON
// text, so a "<" stands only inside a string.
std::string script_safe(std::string_view json);

// A JSON value read as text: a string as it is; absent or null as empty text;
// other values in their compact JSON form.
std::string json_as_text(const Json& object, std::string_view key);

}  // namespace dashboard::common
