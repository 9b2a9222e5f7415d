// A recursive-descent JSON reader into nlohmann's value type. Numbers are
// converted as nlohmann converts them: an integer without sign that fits 64
// bits is unsigned, a negative one that fits is signed, anything else goes
// through strtod with the locale's decimal point and must come out finite.
#include "common/json_reader.hpp"

#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <string>

#include "common/utf8_codec.hpp"

namespace dashboard::common::detail {
namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

class Reader {
 public:
  explicit Reader(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {
    const char* point = std::localeconv()->decimal_point;
    decimal_point_ = point && *point ? *point : '.';
  }

  // The one value of the whole text.
  bool document(Json& out) {
    if (!value(out)) return false;
    skip_space();
    return p_ == end_;
  }

 private:
  void skip_space() {
    while (p_ < end_ && is_space(*p_)) ++p_;
  }

  bool value(Json& out) {
    skip_space();
    if (p_ == end_) return false;
    switch (*p_) {
      case '{': return object(out);
      case '[': return array(out);
      case '"': {
        std::string text;
        if (!string(text)) return false;
        out = std::move(text);
        return true;
      }
      case 't': return literal("true", out, Json(true));
      case 'f': return literal("false", out, Json(false));
      case 'n': return literal("null", out, Json(nullptr));
      default: return number(out);
    }
  }

  bool literal(std::string_view word, Json& out, Json value) {
    if (static_cast<std::size_t>(end_ - p_) < word.size() || std::string_view(p_, word.size()) != word) return false;
    p_ += word.size();
    out = std::move(value);
    return true;
  }

  // Steps into an array or an object; `more` tells whether an element
  // follows (or `close` comes at once).
  bool open(char close, bool& more) {
    if (++depth_ > MAX_JSON_DEPTH) return false;
    ++p_;
    skip_space();
    more = p_ == end_ || *p_ != close;
    if (!more) leave();
    return true;
  }

  // After an element: a comma, and `more` stays set, or `close`, and it is cleared.
  bool next_or_close(char close, bool& more) {
    skip_space();
    if (p_ == end_) return false;
    if (*p_ == ',') {
      ++p_;
      return true;
    }
    if (*p_ != close) return false;
    leave();
    more = false;
    return true;
  }

  void leave() {
    ++p_;
    --depth_;
  }

  bool object(Json& out) {
    out = Json::object();
    bool more = false;
    if (!open('}', more)) return false;
    while (more) {
      skip_space();
      std::string key;
      if (p_ == end_ || *p_ != '"' || !string(key)) return false;
      skip_space();
      if (p_ == end_ || *p_ != ':') return false;
      ++p_;
      Json member;
      if (!value(member)) return false;
      // A key given twice keeps its first place and takes the last value.
      out[std::move(key)] = std::move(member);
      if (!next_or_close('}', more)) return false;
    }
    return true;
  }

  bool array(Json& out) {
    out = Json::array();
    bool more = false;
    if (!open(']', more)) return false;
    while (more) {
      Json element;
      if (!value(element)) return false;
      out.push_back(std::move(element));
      if (!next_or_close(']', more)) return false;
    }
    return true;
  }

  // Four hex digits after "\u".
  bool code_unit(unsigned& unit) {
    if (end_ - p_ < 4) return false;
    unit = 0;
    for (int i = 0; i < 4; ++i) {
      int digit = hex_value(p_[i]);
      if (digit < 0) return false;
      unit = unit << 4 | static_cast<unsigned>(digit);
    }
    p_ += 4;
    return true;
  }

  // REQUIRES: *p_ is the opening quote. The text is valid UTF-8, so only the
  // quote, the backslash and the control characters need a look.
  bool string(std::string& out) {
    ++p_;
    for (;;) {
      const char* run = p_;
      while (p_ < end_ && *p_ != '"' && *p_ != '\\' && static_cast<unsigned char>(*p_) >= 0x20) ++p_;
      out.append(run, static_cast<std::size_t>(p_ - run));
      if (p_ == end_ || static_cast<unsigned char>(*p_) < 0x20) return false;
      if (*p_ == '"') {
        ++p_;
        return true;
      }
      ++p_;  // the backslash
      if (p_ == end_) return false;
      switch (*p_++) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          unsigned unit = 0;
          if (!code_unit(unit)) return false;
          if (unit >= 0xDC00 && unit <= 0xDFFF) return false;  // a low surrogate alone
          if (unit >= 0xD800 && unit <= 0xDBFF) {
            unsigned low = 0;
            if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') return false;
            p_ += 2;
            if (!code_unit(low) || low < 0xDC00 || low > 0xDFFF) return false;
            unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
          }
          append_utf8(out, static_cast<char32_t>(unit));
          break;
        }
        default: return false;
      }
    }
  }

  bool digits() {
    if (p_ == end_ || !is_digit(*p_)) return false;
    while (p_ < end_ && is_digit(*p_)) ++p_;
    return true;
  }

  bool number(Json& out) {
    const char* start = p_;
    bool negative = *p_ == '-';
    if (negative) ++p_;
    if (p_ == end_) return false;
    if (*p_ == '0') {
      ++p_;
    } else if (!digits()) {
      return false;
    }
    bool integral = true;
    if (p_ < end_ && *p_ == '.') {
      ++p_;
      if (!digits()) return false;
      integral = false;
    }
    if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
      ++p_;
      if (p_ < end_ && (*p_ == '+' || *p_ == '-')) ++p_;
      if (!digits()) return false;
      integral = false;
    }
    std::string token(start, p_);
    if (integral) {
      errno = 0;
      char* stop = nullptr;
      if (negative) {
        long long n = std::strtoll(token.c_str(), &stop, 10);
        if (errno == 0 && *stop == '\0') {
          out = static_cast<std::int64_t>(n);
          return true;
        }
      } else {
        unsigned long long n = std::strtoull(token.c_str(), &stop, 10);
        if (errno == 0 && *stop == '\0') {
          out = static_cast<std::uint64_t>(n);
          return true;
        }
      }
    }
    // Too large for 64 bits, or not an integer: a double, as strtod reads it
    // in the current locale.
    if (decimal_point_ != '.') {
      for (char& c : token) {
        if (c == '.') c = decimal_point_;
      }
    }
    double value = std::strtod(token.c_str(), nullptr);
    if (!std::isfinite(value)) return false;
    out = value;
    return true;
  }

  const char* p_;
  const char* end_;
  int depth_ = 0;
  char decimal_point_ = '.';
};

}  // namespace

std::optional<Json> read_json(std::string_view text) {
  Json value;
  Reader reader(text);
  if (!reader.document(value)) return std::nullopt;
  return value;
}

}  // namespace dashboard::common::detail
