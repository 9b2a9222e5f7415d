// Which numbers of the resident registration number's shape the filter masks
// although their check digit is wrong: numbers issued since October 2020 carry
// none, so a number whose first six digits are a birth date is masked whatever
// its last digit. A match here is one of RESIDENT_NUMBER_SHAPE in a normalised
// view, with its groups: the first half, the separator, the second half.
#pragma once

#include <string_view>

#include "common/regex.hpp"

namespace dashboard::privacy {

// True iff `yymmdd` is six ASCII digits that form a real date in the century
// that `gender_digit` gives: 1, 2, 5 and 6 the 1900s, 3, 4, 7 and 8 the 2000s
// (no other digit gives a century).
bool is_birth_date(std::string_view yymmdd, char gender_digit);

// True iff the match withholds the text: its check digit is right and, where
// the halves stand apart by more than the plain forms (nothing, one hyphen or
// one blank, as the view reads them), its first half is also a birth date. A
// real number's first half always is one, while a six-digit amount above a
// seven-digit one in a table, or a range "100000~1000000", passes the check
// one time in ten.
bool withholds_as_resident_number(const common::RegexMatch& m);

// True iff the match is masked as a resident registration number: its first
// half is a birth date, and it stands on one line, or else each half is a
// whole line of its own (two table cells) with nothing but white space
// between them. REQUIRES: `m` is a match of RESIDENT_NUMBER_SHAPE in `view`.
bool masks_as_resident_number(std::string_view view, const common::RegexMatch& m);

}  // namespace dashboard::privacy
