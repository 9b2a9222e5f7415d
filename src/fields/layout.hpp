// The parts of a document, found before any field is read: the 두문's labels
// (수신, 제목), the "끝." that closes the 본문 and so opens the 결문, a
// 보도자료's head, a report's cover, and the closing of a 공고·고시 or
// 가정통신문 (its date line and the head's name under it). Each part is a line
// index, NONE when the document has no such part.
#pragma once

#include <cstddef>

#include "fields/text_lines.hpp"

namespace dashboard::fields {

struct Layout {
  std::size_t recipient = NONE;     // the 두문's 수신 (or 수신자) label
  std::size_t title = NONE;         // the 두문's 제목 label
  std::size_t end_mark = NONE;      // the line whose "끝." closes the 본문
  std::size_t press_head = NONE;    // the "보도자료" line at the top
  std::size_t report_header = NONE; // a report's "문서번호" header cell at the top
  std::size_t form_mark = NONE;     // a form's mark at the top ("[별지 제1호서식]")
  std::size_t cover_date = NONE;    // a cover's date or month line ("2026. 6.") between its title and its organisation
  std::size_t closing_date = NONE;  // the date line above a 공고·고시·가정통신문's head
  std::size_t closing_head = NONE;  // that head's line ("대전송림초등학교장", "고 용 노 동 부 장 관")
};

// True iff `line` marks a form: "[별지 제1호서식]", "■ … [별지 제3호 서식]",
// "<서식 1>", "(서식)".
bool is_form_mark(std::string_view line);

// How far down the 두문's labels are looked for: a 두문 is the top of a document.
inline constexpr std::size_t HEAD_LINES = 40;

Layout find_layout(const Lines& lines);

// The line after label line `label` that holds its value: the next non-empty
// line within a few, unless that line is itself a cell label or a numbered
// paragraph (an empty cell); NONE then.
std::size_t value_line(const Lines& lines, std::size_t label);

}  // namespace dashboard::fields
