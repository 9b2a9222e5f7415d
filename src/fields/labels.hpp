// The labels of a 공문's cells: "수신", "제목", "시행", "문서번호" and the rest,
// which the extraction prints as lines of their own or at the start of their
// value's line, often with blanks between the letters ("제  목", "수 신").
// A label is a whole word: "시행하는" does not start with the label "시행".
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace dashboard::fields {

// When `line` begins with `word` (its letters perhaps spaced apart) followed by
// the line's end, white space or a colon: the rest after the word and the
// colon, trimmed (empty for a label alone). Nothing otherwise.
std::optional<std::string_view> after_label(std::string_view line, std::string_view word);

// The first of `words` that `line` begins with, as after_label; `which` gets
// its index.
std::optional<std::string_view> after_any_label(std::string_view line, std::initializer_list<std::string_view> words,
                                                std::size_t* which = nullptr);

// True iff `line` is a cell label alone: a label of the 두문 or 결문 (수신,
// (경유), 제목, 시행, 접수, 문서번호, 결재일자, 공개구분, 우, 전화, 전송, 협조자,
// 발신명의, 붙임, ...), of a 보도자료's head, or of a report's header table. Such
// a line names the cell after it and is never a value.
bool is_cell_label(std::string_view line);

// The mark of a 본문's item at the start of a line: "1.", "가.", "1)", "(가)",
// "①", "□", "○", "-", "※". The ○ of masked letters ("○○초등학교") is no mark.
inline constexpr std::string_view ITEM_MARK =
    R"((?:[0-9]{1,2}\s*[.)](?![0-9])|[가나다라마바사아자차카타파하]\s*[.)]|\(\s*(?:[0-9]{1,2}|[가나다라마바사아자차카타파하])\s*\))"
    R"(|[①-⑳]|[□■◇◆▶▷►•·※*\-–—]|[○●◦◎](?![○●◦◎])))";

// True iff `line` starts like a numbered item of a 본문 ("1.", "가.", "1)",
// "(1)", "①", "□", "○", "-", "※"): a paragraph, never a cell's value.
bool starts_like_item(std::string_view line);

}  // namespace dashboard::fields
