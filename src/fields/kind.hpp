// What kind of document the text is, by the parts it has. A 보도자료 has its
// head. A 공문 is registered (a 시행 or 접수 cell, a 문서번호) or signed with a
// 발신명의; a 공고·고시 with its number counts as one, and so does an internal
// 결재문서, which is registered like any. A 가정통신문 says so at the top or
// closes with a 학교장 and no 수신; a 서식 carries its form mark or blanks to
// fill in. Anything else is 기타.
#pragma once

#include "fields/gongmun.hpp"
#include "fields/layout.hpp"
#include "fields/text_lines.hpp"

namespace dashboard::fields {

struct KindSigns {
  bool registered = false;     // a 시행 or 접수 cell, or a cell labelled 문서번호
  bool sender_name = false;    // a 발신명의
  bool notice_number = false;  // a 공고·고시 number at the top
};

Kind read_kind(const Lines& lines, const Layout& layout, const KindSigns& signs);

}  // namespace dashboard::fields
