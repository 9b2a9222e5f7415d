// The declared body length and the parts of a request target.
#include "server/request_head.hpp"

#include <boost/beast/core/string.hpp>

#include <limits>

namespace dashboard::server {
namespace {

// Takes Content-Length out of a request head before the header parser sees it, reads its value as
// a number, and cuts a request target into path and query. The value is kept as text and turned
// into a number by a separate call, so splitting the head never fails on a bad one.
constexpr std::string_view CRLF = "\r\n";

bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::string_view trim_blanks(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  return text;
}

// The field value of `line` when its name is Content-Length, else nothing.
std::optional<std::string_view> content_length_value(std::string_view line) {
  constexpr std::string_view NAME = "content-length";
  std::size_t colon = line.find(':');
  if (colon == std::string_view::npos || !boost::beast::iequals(line.substr(0, colon), NAME)) return std::nullopt;
  return line.substr(colon + 1);
}

}  // namespace

SplitHead split_declared_length(std::string_view head) {
  SplitHead out;
  out.rest.reserve(head.size());
  std::string first_value;
  bool in_length_field = false;  // the last field line was Content-Length
  bool collecting = false;       // ... and it was the first one
  for (bool request_line = true; !head.empty(); request_line = false) {
    std::size_t eol = head.find(CRLF);
    std::size_t used = eol == std::string_view::npos ? head.size() : eol + 2;
    std::string_view line = head.substr(0, used);
    head.remove_prefix(used);
    std::string_view content = line.substr(0, eol == std::string_view::npos ? line.size() : eol);
    // A line that starts with a blank continues the field above it. It has to leave the head
    // together with its Content-Length line, or the parser would join it to whichever field then
    // comes before it.
    if (!request_line && !content.empty() && is_blank(content.front()) && in_length_field) {
      if (collecting) first_value.append(" ").append(content);
      continue;
    }
    std::optional<std::string_view> value = request_line ? std::nullopt : content_length_value(content);
    in_length_field = value.has_value();
    // Later Content-Length fields are also left out of the rest, but their values are ignored.
    collecting = in_length_field && !out.declared_length;
    if (!value) {
      out.rest.append(line);
    } else if (collecting) {
      out.declared_length.emplace();
      first_value.assign(*value);
    }
  }
  // Trimmed only now, when continuation lines have been joined: "1" continued by " 2" keeps its
  // inner blanks, and parse_declared_length then rejects it.
  if (out.declared_length) *out.declared_length = trim_blanks(first_value);
  return out;
}

std::optional<std::uint64_t> parse_declared_length(const std::optional<std::string>& value) {
  if (!value || value->empty()) return 0;
  std::uint64_t n = 0;
  constexpr std::uint64_t MAX = std::numeric_limits<std::uint64_t>::max();
  for (char c : *value) {
    if (c < '0' || c > '9') return std::nullopt;
    unsigned digit = static_cast<unsigned>(c - '0');
    // Stops at the maximum instead of wrapping to a small length; the loop still goes on, so a
    // later character that is no digit is rejected.
    n = n > (MAX - digit) / 10 ? MAX : n * 10 + digit;
  }
  return n;
}

TargetParts split_target(std::string_view target) {
  std::size_t scheme_end = target.find("://");
  bool absolute = scheme_end != std::string_view::npos && scheme_end > 0 &&
                  target.find_first_of("/?") > scheme_end &&
                  (boost::beast::iequals(target.substr(0, scheme_end), "http") ||
                   boost::beast::iequals(target.substr(0, scheme_end), "https"));
  if (absolute) {
    std::string_view after = target.substr(scheme_end + 3);
    std::size_t path_start = after.find_first_of("/?");
    target = path_start == std::string_view::npos ? std::string_view() : after.substr(path_start);
  }
  std::size_t q = target.find('?');
  TargetParts parts{target.substr(0, q), q == std::string_view::npos ? std::string_view() : target.substr(q + 1)};
  if (absolute && parts.path.empty()) parts.path = "/";
  return parts;
}

}  // namespace dashboard::server
