// The analysis fields that rules find in a 공문's text without an AI: the
// document number, the receipt or enforcement date, the sending organisation,
// the addressee and the deadlines. Each key is set only when found; dates are
// kept as the text writes them.
#pragma once

#include <string_view>

#include "common/json_text.hpp"

namespace dashboard::watcher {

// Fields of the (masked) text: document_number from a "문서번호" line or a
// "제 ...호" number or the 시행/접수 line, receipt_date from the 접수 line or
// else the 시행 line, organization from a "발신" line or a line naming a
// 교육청, 교육지원청, 교육부 or 학교 on its own (the letterhead or the sender
// at the foot), target from a "수신" line, deadlines from lines with a date
// and "까지", "기한", "마감" or "제출".
common::Json local_fields(std::string_view text);

// What the file name alone gives: the document number of the naming
// convention ("<school>-<number>"). An empty object when it has none.
common::Json file_name_fields(std::string_view filename);

// `fields` with what file_name_fields finds added where `fields` lacks it.
common::Json with_file_name_fields(common::Json fields, std::string_view filename);

}  // namespace dashboard::watcher
