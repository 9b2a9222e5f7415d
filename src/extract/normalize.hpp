// The one form every reader's text ends in, so that search, the filter and the
// AI see the same text whatever the file was: valid UTF-8 in NFC (archaic
// Hangul keeps its conjoining jamo, which have no precomposed form), Hancom's
// private-use letters mapped where the letter is known and dropped otherwise,
// control characters gone, one line per paragraph without trailing blanks, no
// run of blank lines and none at either end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "extract/budget.hpp"

namespace dashboard::extract {

// Accepts any bytes: invalid UTF-8 becomes U+FFFD first.
std::string normalize_text(std::string_view raw);

// The same in place, on a text whose memory `hold` holds: only invalid UTF-8
// and NFC need a copy, which is held before it is made, and the text it
// replaces is freed at once. Characters that NFC adds count against the
// budget's output. Throws Failure past the budget.
void normalize_held(std::string& text, Hold& hold);

// Code points of `text` that are letters (any script; digits and signs are
// not), counted up to `enough`: a caller that only asks "at least so many"
// stops the walk there.
std::size_t count_letters(std::string_view text, std::size_t enough = SIZE_MAX);

}  // namespace dashboard::extract
