// Deadlines: the dates by which the addressee must do something. A date is a
// deadline only where a phrase sets one: "…까지" followed by what is due
// (제출, 회신, 보고, 신청, 추천, …), a cell or item labelled 기한 or 마감, or the
// end of a period to submit or apply in (제출 기간, 신청 기간, 모집기간). Never a
// standing rule ("매년 12월 31일까지"), a period's start, an event's date, a
// related document's date, or a date in a title or a 보도자료's head.
#pragma once

#include <cstddef>
#include <vector>

#include "fields/gongmun.hpp"
#include "fields/text_lines.hpp"

namespace dashboard::fields {

inline constexpr std::size_t MAX_DEADLINES = 20;

// The document's own date, from which a deadline's left-out year is completed;
// year 0 when the document states none.
struct DocumentDate {
  int year = 0;
  int month = 0;
  int day = 0;
};

// The deadlines of `lines`, in text order, one per date and time; `skip` holds
// the lines that are not read (the title, a 보도자료's head), in any order.
std::vector<Deadline> read_deadlines(const Lines& lines, const std::vector<std::size_t>& skip, DocumentDate date);

}  // namespace dashboard::fields
