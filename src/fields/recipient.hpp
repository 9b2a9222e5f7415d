// To whom the 공문 is addressed: the 두문's 수신 cell, or, when it reads
// "수신자 참조", the list in the 결문's 수신자 cell (which may wrap over lines).
#pragma once

#include <optional>

#include "fields/gongmun.hpp"
#include "fields/layout.hpp"
#include "fields/text_lines.hpp"

namespace dashboard::fields {

std::optional<Found> read_recipient(const Lines& lines, const Layout& layout);

// True iff the 수신 reads 내부결재: a document for internal approval.
bool is_internal(const std::optional<Found>& recipient);

}  // namespace dashboard::fields
