// The cells that register a 공문: "시행 처리과명-일련번호 (시행일)" and "접수 …
// (접수일)" of the 결문, which the extraction spreads over a line per cell
// ("시행" / "소방행정과-7244" / "(" / "2026. 6. 23." / ")") or, from a PDF, mixes
// with the cells beside them ("시행" / number / "우 04098" / "( 2026. 6. 23. )
// 접수"); and the labelled cells of other layouts: 문서번호 or 생산등록번호, 시행일,
// 결재일자.
#pragma once

#include <optional>

#include "fields/gongmun.hpp"
#include "fields/layout.hpp"
#include "fields/text_lines.hpp"

namespace dashboard::fields {

struct Stamp {
  std::optional<Found> number;
  std::optional<Found> date;
};

struct Stamps {
  Stamp enforcement;                    // 시행
  Stamp receipt;                        // 접수
  std::optional<Found> number_cell;     // a cell labelled 문서번호 or 생산등록번호
  std::optional<Found> enforcement_day; // a cell labelled 시행일 or 시행일자
  std::optional<Found> approval_date;   // a cell labelled 결재일자, 결재일 or 등록일
};

// Every value found is labelled. The 시행 and 접수 cells are looked for in the
// 결문 (after the 본문's "끝." when there is one); the labelled cells in the
// 두문 or the 결문, never in the 본문.
Stamps read_stamps(const Lines& lines, const Layout& layout);

}  // namespace dashboard::fields
