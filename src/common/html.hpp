// HTML escaping: the one function through which every text placed in page
// markup passes, element text and attribute values alike.
#pragma once

#include <string>
#include <string_view>

namespace dashboard::common {

// Replaces & < > " ' by &amp; &lt; &gt; &quot; &#x27;, each character once.
std::string escape_html(std::string_view text);

// Appends the escaped text to `out`; the form used while building a page.
void append_escaped(std::string& out, std::string_view text);

// As append_escaped, with invalid UTF-8 replaced by U+FFFD first: for text from
// the database or a file, so that the page stays valid UTF-8 whatever it holds.
void append_escaped_utf8(std::string& out, std::string_view text);

// The character reference that escaping writes for byte `b`, or null for a
// byte that stands as it is.
inline const char* html_reference(unsigned char b) {
  switch (b) {
    case '&': return "&amp;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    case '"': return "&quot;";
    case '\'': return "&#x27;";
    default: return nullptr;
  }
}

}  // namespace dashboard::common
