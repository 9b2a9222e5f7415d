// Pieces of a request head that the handler reads itself rather than through
// the header parser: the declared body length, whose value matters only where a
// body is read, and the path of a request target in origin or absolute form.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace dashboard::server {

struct SplitHead {
  std::string rest;                             // the head without its Content-Length lines
  std::optional<std::string> declared_length;   // the first value, blanks around it removed
};

// `head` is a request head up to and including its blank line. Takes every
// Content-Length field out of it (with the lines that continue one), keeping
// the first value, so that the header parser never judges that value.
SplitHead split_declared_length(std::string_view head);

// The declared length as a number: nothing or empty text is 0; a decimal
// whole number is its value, UINT64_MAX when it is 2^64 or more; anything
// else (a sign, letters, a list) gives nothing.
std::optional<std::uint64_t> parse_declared_length(const std::optional<std::string>& value);

// The path and the query of a request target. An absolute-form target
// ("http://host:port/path?query") gives its path ("/" when empty) and query.
struct TargetParts {
  std::string_view path;
  std::string_view query;
};
TargetParts split_target(std::string_view target);

}  // namespace dashboard::server
