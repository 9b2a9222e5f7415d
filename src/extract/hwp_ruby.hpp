// 덧말 (ruby text) in an HWP section. Its control, code 23, stands in the
// paragraph's text and leaves a RUBY_MARK there; its base and note are in the
// control's CTRL_HEADER, which follows the paragraph's text (after the text
// of any control before it) one level deeper, one header for each code-23
// control of the paragraph, in their order. This matches each header to its
// mark and, once the section is read, puts the text in the mark's place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "extract/budget.hpp"
#include "extract/hwp_record_stream.hpp"

namespace dashboard::extract {

class HwpRubyTexts {
 public:
  // REQUIRES: `budget` outlives this.
  explicit HwpRubyTexts(Budget& budget);

  // A PARA_HEADER at `level`: a paragraph begins.
  void paragraph(std::uint16_t level);
  // A PARA_TEXT at `level` that appended `marks` marks.
  void text(std::uint16_t level, std::size_t marks);
  // A CTRL_HEADER at `level` whose data is next on `records`: takes what it
  // needs of the data, the rest left for the stream to pass over.
  void control(std::uint16_t level, RecordStream& records);

  // Puts the text of each mark in `text` from `from` on in its place, and
  // drops the marks that got none (a 글자 겹침, a control without its header).
  // REQUIRES: the marks past `from` are those this saw, and no others.
  // Then starts afresh for the next section.
  void place(std::string& text, std::size_t from, Hold& hold);

 private:
  // A paragraph whose controls' headers may still come: its marks are
  // first, first + 1, ... of the section's; `matched` of them have a header.
  struct Open {
    std::uint16_t level;
    std::size_t first, count, matched;
  };
  // A mark's text, in texts_ from `at`.
  struct Placed {
    std::size_t mark, at, size;
  };

  // The paragraph that owns a record at `level`, if it is still open; the
  // paragraphs nested deeper are closed.
  Open* owner(std::uint16_t level);
  void keep(std::size_t mark, std::string_view base, std::string_view note);

  Budget& budget_;
  // At most one paragraph a level, levels rising: at most 1,024 entries.
  std::vector<Open> open_;
  std::size_t marks_ = 0;  // the marks in the section's text so far
  std::string texts_;
  Hold texts_hold_;
  std::vector<Placed> placed_;
  Hold placed_hold_;
};

}  // namespace dashboard::extract
