// The reader of a 공문: its (masked) text in, the fields a person who handles
// it writes down out. It finds the parts first (두문, 본문, 결문; a 보도자료's
// head, a 가정통신문's closing, a form's empty cells) and reads each field from
// the part where it stands, keeping the line it came from. Precision first: a
// rule that is unsure leaves its field empty. Pure: no I/O, no state.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/json_text.hpp"

namespace dashboard::fields {

// What kind of document the text is, by its layout. Stored as its Korean name.
enum class Kind { gongmun, press_release, home_letter, form, other };

// "공문", "보도자료", "가정통신문", "서식", "기타".
std::string_view kind_name(Kind kind);

// One value and where it was read.
struct Found {
  std::string value;
  // The line of the text the value was read from, trimmed and cut to a few
  // hundred characters (a table cell's value may stand on the line after its
  // label: then the label's line and the value's, joined by a blank).
  std::string line;
  // Read from a line labelled for it: 시행 or 접수 (number and dates),
  // 문서번호, 수신 or 대상 (target), 제목 (title).
  bool labelled = false;
};

struct Deadline {
  std::string label;   // what is due, in a few words ("신청서 제출"); never a cut sentence
  // The date as the calendar can place it: the year completed from the
  // document's own date where the text leaves it out, a range reduced to its
  // end, the time of day kept ("2027. 1. 15.(금) 17:00까지").
  std::string date;
  std::string source;  // the sentence or line it was read from, as written
  bool labelled = false;  // read from a line labelled 기한, 마감 or 제출 기한
};

struct Reading {
  Kind kind = Kind::other;
  std::optional<Found> document_number;   // 처리과명-일련번호 of the 시행 line, else the 접수 line, else a labelled 문서번호
  std::optional<Found> receipt_date;      // the 접수 date, only when the document carries one
  std::optional<Found> enforcement_date;  // the 시행 date (or the document's own date line)
  std::optional<Found> organization;      // 발신명의, else the organisation of the 두문 or letterhead
  std::optional<Found> target;            // 수신, or the 수신자 list when it reads 수신자 참조
  std::optional<Found> title;             // 제목
  std::vector<Deadline> deadlines;
  std::vector<std::string> attachments;   // the names in the 붙임 lines
};

// Reads `text`, one line per paragraph or table cell as the extraction gives
// it. Any bytes are accepted; never throws for the text's sake.
Reading read_gongmun(std::string_view text);

// The reading as analysis fields: document_number, receipt_date,
// organization, target, title, enforcement_date (each only when found), kind,
// attachments and deadlines ({label, date, source}) when there are any, and
// sources: one {"field", "by": "rule", "line"} per field found, in that order.
common::Json reading_json(const Reading& reading);

}  // namespace dashboard::fields
