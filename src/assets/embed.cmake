# Writes the page script and stylesheet into a C++ source as raw string constants.
# The delimiter is chosen so that no text of either file can end the literal.
file(READ ${JS} js_text)
file(READ ${CSS} css_text)
set(delim "PAPYRN_ASSET")
string(FIND "${js_text}${css_text}" ")${delim}\"" clash)
if(NOT clash EQUAL -1)
  message(FATAL_ERROR "asset text contains the raw string delimiter")
endif()
file(WRITE ${OUT} "// Generated from src/assets/page.js and page.css; do not edit.\n#include \"assets/assets.hpp\"\n\nnamespace dashboard::assets {\n\nconst std::string_view PAGE_JS = R\"${delim}(${js_text})${delim}\";\n\nconst std::string_view PAGE_CSS = R\"${delim}(${css_text})${delim}\";\n\n}  // namespace dashboard::assets\n")
