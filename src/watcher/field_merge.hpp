// The analysis fields of a document as the watcher stores them: what the
// reader of a 공문 found, the file name's number where the text gives none, and
// the AI's answer merged in. Each field records in "sources" where it came
// from, so that a value read from a labelled line (시행, 접수, 문서번호, 수신,
// 대상, 제목) is never overwritten by a guess, and the AI's different opinion
// of it stays beside it.
#pragma once

#include <string>
#include <string_view>

#include "common/json_text.hpp"
#include "fields/gongmun.hpp"

namespace dashboard::watcher {

// The reader's fields of `reading`, with the file-name convention's number
// ("<school>-<number>", source line "파일 이름") when the text gives none.
common::Json rule_fields(const fields::Reading& reading, std::string_view filename);

// What the file name alone gives: the convention's number, as in rule_fields.
// An empty object when the name has none.
common::Json file_name_fields(std::string_view filename);

// The rule fields completed by the AI's checked answer (summary removed):
// - a field the rules left empty takes the AI's value (source "ai");
// - a rule value from a labelled line, or the file name's number, stays; an AI
//   value that differs is kept beside it as the source's "ai_value";
// - any other rule value (the sender above all) gives way to the AI's;
// - the AI's deadlines, when it gives any, replace the rules' except those read
//   from a labelled 기한, 마감 or 제출 기한 line, which stay first;
// - what the rules never read (overview, actions, cautions) is the AI's.
common::Json merge_analysis(const fields::Reading& reading, const common::Json& rules, const common::Json& ai);

// The reader's values as the AI is shown them, to confirm or correct: one
// "key: value" line per field found, "(규칙으로 찾은 값 없음)" when none.
std::string rule_hints(const fields::Reading& reading);

}  // namespace dashboard::watcher
