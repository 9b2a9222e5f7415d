// The numbers a 공문 carries and the ones it only cites. Its own number is a
// 처리과명-일련번호 ("현장대응단-5186") or, for a 공고·고시, the number on its
// first line ("강남세움복지관 공고 제 2024-08호"); a number followed by "호" and
// a date ("총무과-8371호(2026. 4. 8.)") or written "…-96(2023.1.5)호" is
// another document's, and so is every "제N호" of a law or of a title.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace dashboard::fields {

// True iff the whole of `text` is a 처리과명-일련번호: a department of one or two
// words of Hangul, digits and Latin letters holding at least one Hangul letter
// (or the ○ of a masked name), a hyphen or dash, and a serial of 1 to 7 digits.
bool is_department_number(std::string_view text);

// When `line` is a 공고·고시 number, perhaps in brackets ("고용노동부고시 제2026 –
// 219호", "[○○부 공고 제2025-456호]", "(가정통신 2015-250)"): the number as
// written. A placeholder ("제{{번호}}호", "고시 제2025-  호") is none, and so is a
// line that goes on after the number.
std::optional<std::string_view> notice_number(std::string_view line);

// Byte spans of `line` that cite another document: its number with "호" or a
// date in parentheses after it, the date and the "호" included.
std::vector<std::pair<std::size_t, std::size_t>> citation_spans(std::string_view line);

// True iff `line` is the item that names the documents this one answers or
// rests on: "1. 관련: …", "가. 관련근거", "관련 : …".
bool is_reference_item(std::string_view line);

}  // namespace dashboard::fields
