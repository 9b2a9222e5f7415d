// The title: a form's name under its mark (its 제목 cell is a blank); the
// 두문's 제목 cell; else a 보도자료's headline, a 공고·고시's title line (or the
// name it quotes: "｢직업훈련 생계비 대부 규정｣을 … 고시합니다"), a report cover's
// title, a 가정통신문's bracketed title ("「 … 안내 」"), or an unlabelled first
// line that reads as a 제목.
#pragma once

#include <optional>

#include "fields/gongmun.hpp"
#include "fields/layout.hpp"
#include "fields/text_lines.hpp"

namespace dashboard::fields {

// `notice_line`: the line of a 공고·고시 number, NONE when there is none.
std::optional<Found> read_title(const Lines& lines, const Layout& layout, std::size_t notice_line);

}  // namespace dashboard::fields
