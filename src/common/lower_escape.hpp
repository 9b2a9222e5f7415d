// Lower-casing and HTML escaping in one pass, for the large texts that a page
// carries lower-cased in an attribute: the result is what to_lower and then
// append_escaped give, written straight into the page without a lower-cased copy.
#pragma once

#include <string>
#include <string_view>

namespace dashboard::common {

enum class LineFeeds { keep, as_blanks };

// Appends to_lower(text), with every line feed written as a blank when
// `line_feeds` says so, then escaped as append_escaped does. Like to_lower,
// invalid UTF-8 becomes U+FFFD, so what is appended is valid UTF-8.
void append_lower_escaped(std::string& out, std::string_view text, LineFeeds line_feeds = LineFeeds::keep);

}  // namespace dashboard::common
