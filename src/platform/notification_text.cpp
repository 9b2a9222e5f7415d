// Cutting by UTF-16 units: a code point above U+FFFF takes two, so a cut never
// falls inside a surrogate pair, and the ellipsis always has its unit left.
#include "platform/notification_text.hpp"

#include <cassert>

namespace dashboard::platform {
namespace {

constexpr std::string_view REPLACEMENT = "\xEF\xBF\xBD";  // U+FFFD
constexpr std::string_view ELLIPSIS = "\xE2\x80\xA6";     // U+2026

struct CodePoint {
  std::size_t length = 1;  // bytes taken from the input
  bool valid = false;
  bool astral = false;  // above U+FFFF: two UTF-16 units
};

// The code point at the start of `s` (not empty), by the strict rules of
// UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
CodePoint next_code_point(std::string_view s) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char b0 = byte(0);
  if (b0 < 0x80) return {1, true, false};
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    length = 2;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3;
    if (b0 == 0xE0) low = 0xA0;
    if (b0 == 0xED) high = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 4;
    if (b0 == 0xF0) low = 0x90;
    if (b0 == 0xF4) high = 0x8F;
  } else {
    return {};
  }
  if (s.size() < length) return {};
  if (byte(1) < low || byte(1) > high) return {};
  for (std::size_t i = 2; i < length; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xBF) return {};
  }
  return {length, true, length == 4};
}

bool is_cut_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

std::string fit_utf16_units(std::string_view text, std::size_t max_units) {
  assert(max_units >= 1);
  std::string out;
  std::string_view rest = text;
  std::size_t units = 0;
  // Where the text stood while one unit was still left for the ellipsis.
  std::size_t cut_bytes = 0;
  bool cut_found = false;
  while (!rest.empty()) {
    CodePoint cp = next_code_point(rest);
    const std::size_t width = cp.astral ? 2 : 1;
    if (units + width > max_units - 1 && !cut_found) {
      cut_bytes = out.size();
      cut_found = true;
    }
    units += width;
    if (units > max_units) {
      out.resize(cut_bytes);
      while (!out.empty() && is_cut_space(out.back())) out.pop_back();
      out += ELLIPSIS;
      return out;
    }
    if (cp.valid) {
      out.append(rest.substr(0, cp.length));
    } else {
      out += REPLACEMENT;
    }
    rest.remove_prefix(cp.length);
  }
  return out;
}

Notification fitted_notification(Notification notification) {
  notification.title = fit_utf16_units(notification.title, NOTIFICATION_TITLE_UNITS);
  notification.body = fit_utf16_units(notification.body, NOTIFICATION_BODY_UNITS);
  return notification;
}

}  // namespace dashboard::platform
