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

}  // namespace dashboard::common
