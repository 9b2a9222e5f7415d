// Who sends the document. In order: a cell labelled 발신명의; the 발신명의 that
// follows the 본문's "끝." (the head's title, "마 포 소 방 서 장"); the head under
// a 공고·고시·가정통신문's date line; the letterhead above the 두문's 수신; a
// report cover's organisation; a 보도자료's ministry or its 담당 부서. An internal
// 결재문서 has no 발신명의: its letterhead names the sender.
#pragma once

#include <optional>

#include "fields/gongmun.hpp"
#include "fields/layout.hpp"
#include "fields/text_lines.hpp"

namespace dashboard::fields {

struct Sender {
  std::optional<Found> found;
  // The 발신명의 of a 공문 was read (a cell labelled so, or the line after "끝."),
  // not a letterhead or a closing.
  bool sender_name = false;
};

// `internal`: the 수신 reads 내부결재.
Sender read_sender(const Lines& lines, const Layout& layout, bool internal);

}  // namespace dashboard::fields
