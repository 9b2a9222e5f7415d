// JSON writer and reader. Numbers, booleans and null are written by nlohmann's
// own serializer; strings and containers by hand, for the separators and the
// character policy.
#include "common/json_text.hpp"

#include "common/json_reader.hpp"
#include "common/utf8.hpp"

namespace dashboard::common {
namespace {

const char HEX[] = "0123456789abcdef";

void append_u_escape(std::string& out, unsigned unit) {
  out += "\\u";
  out += HEX[(unit >> 12) & 0xF];
  out += HEX[(unit >> 8) & 0xF];
  out += HEX[(unit >> 4) & 0xF];
  out += HEX[unit & 0xF];
}

// A quote, a backslash or a control character, in its JSON escape form.
void append_ascii_escape(std::string& out, unsigned c) {
  switch (c) {
    case '"': out += "\\\""; break;
    case '\\': out += "\\\\"; break;
    case '\n': out += "\\n"; break;
    case '\r': out += "\\r"; break;
    case '\t': out += "\\t"; break;
    case '\b': out += "\\b"; break;
    case '\f': out += "\\f"; break;
    default: append_u_escape(out, c);
  }
}

bool is_ascii(std::string_view raw) {
  for (char c : raw) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

void append_string(std::string& out, std::string_view raw, JsonChars chars) {
  out += '"';
  if (chars == JsonChars::as_is ? is_valid_utf8(raw) : is_ascii(raw)) {
    // Pure ASCII (base64 images above all), or valid UTF-8 written as it is:
    // only the quote, the backslash and the control characters, all ASCII,
    // change, so the runs between them are copied whole.
    out.reserve(out.size() + raw.size() + 2);
    std::size_t run = 0;
    for (std::size_t i = 0; i < raw.size(); ++i) {
      unsigned char c = static_cast<unsigned char>(raw[i]);
      if (c >= 0x20 && c != '"' && c != '\\') continue;
      out.append(raw.substr(run, i - run));
      append_ascii_escape(out, c);
      run = i + 1;
    }
    out.append(raw.substr(run));
    out += '"';
    return;
  }
  std::u32string text = to_u32(raw);
  for (char32_t c : text) {
    if (c < 0x20 || c == U'"' || c == U'\\') {
      append_ascii_escape(out, static_cast<unsigned>(c));
    } else if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (chars == JsonChars::as_is) {
      out += from_u32(std::u32string_view(&c, 1));
    } else if (c < 0x10000) {
      append_u_escape(out, static_cast<unsigned>(c));
    } else {
      unsigned v = static_cast<unsigned>(c) - 0x10000;
      append_u_escape(out, 0xD800 + (v >> 10));
      append_u_escape(out, 0xDC00 + (v & 0x3FF));
    }
  }
  out += '"';
}

void append_scalar(std::string& out, const Json& v) { out += v.dump(); }

void append_value(std::string& out, const Json& v, JsonChars chars, int indent, int depth) {
  auto newline = [&](int level) {
    out += '\n';
    out.append(static_cast<std::size_t>(indent * level), ' ');
  };
  if (v.is_string()) {
    append_string(out, v.get_ref<const std::string&>(), chars);
  } else if (v.is_array()) {
    if (v.empty()) {
      out += "[]";
      return;
    }
    out += '[';
    bool first = true;
    for (const Json& e : v) {
      if (!first) out += indent > 0 ? "," : ", ";
      first = false;
      if (indent > 0) newline(depth + 1);
      append_value(out, e, chars, indent, depth + 1);
    }
    if (indent > 0) newline(depth);
    out += ']';
  } else if (v.is_object()) {
    if (v.empty()) {
      out += "{}";
      return;
    }
    out += '{';
    bool first = true;
    for (auto it = v.begin(); it != v.end(); ++it) {
      if (!first) out += indent > 0 ? "," : ", ";
      first = false;
      if (indent > 0) newline(depth + 1);
      append_string(out, it.key(), chars);
      out += ": ";
      append_value(out, it.value(), chars, indent, depth + 1);
    }
    if (indent > 0) newline(depth);
    out += '}';
  } else {
    append_scalar(out, v);
  }
}

// Whether arrays and objects nest deeper than MAX_JSON_DEPTH, brackets inside
// strings not counted. Text that is not JSON may pass; the parser refuses it.
bool nests_too_deep(std::string_view text) {
  int depth = 0;
  return find_outside_strings(text, 0, [&depth](char c, std::size_t) {
           if (c == '[' || c == '{') return ++depth > MAX_JSON_DEPTH;
           if (c == ']' || c == '}') --depth;
           return false;
         }) != std::string_view::npos;
}

}  // namespace

std::string json_text(const Json& value, JsonChars chars) {
  std::string out;
  append_value(out, value, chars, 0, 0);
  return out;
}

std::string json_text_indented(const Json& value, int indent, JsonChars chars) {
  std::string out;
  append_value(out, value, chars, indent, 0);
  return out;
}

std::string json_string(std::string_view text, JsonChars chars) {
  std::string out;
  append_string(out, text, chars);
  return out;
}

std::optional<Json> parse_json(std::string_view text) {
  if (!is_valid_utf8(text)) return std::nullopt;
  // nlohmann would skip a byte-order mark; JSON text must not start with one.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") return std::nullopt;
  if (nests_too_deep(text)) return std::nullopt;
  return detail::read_json(text);
}

std::string script_safe(std::string_view json) {
  std::string out;
  out.reserve(json.size());
  std::size_t run = 0;
  for (std::size_t i = json.find('<'); i != std::string_view::npos; i = json.find('<', run)) {
    out.append(json.substr(run, i - run));
    out += "\\u003c";
    run = i + 1;
  }
  out.append(json.substr(run));
  return out;
}

std::string json_as_text(const Json& object, std::string_view key) {
  if (!object.is_object()) return {};
  auto it = object.find(std::string(key));
  if (it == object.end() || it->is_null()) return {};
  if (it->is_string()) return it->get<std::string>();
  return json_text(*it, JsonChars::as_is);
}

}  // namespace dashboard::common
