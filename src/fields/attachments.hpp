// The names in the 붙임 lines that end a 본문: "붙임  1. … 1부." with its
// numbered items on the lines after it, up to "끝.". A line that only begins
// with the word ("붙임 자료를 참고하여 …") names no attachment.
#pragma once

#include <string>
#include <vector>

#include "fields/layout.hpp"
#include "fields/text_lines.hpp"

namespace dashboard::fields {

inline constexpr std::size_t MAX_ATTACHMENTS = 30;

// Each name as written without its number and closing marks ("훈련결과 서식
// 1부"); a name that masking left without a letter is dropped.
std::vector<std::string> read_attachments(const Lines& lines, const Layout& layout);

}  // namespace dashboard::fields
