// The kinds in the order their marks are sure: a 보도자료's head and a 공문's
// registration cannot be mistaken; a 가정통신문's closing and a form's blanks come
// after them, since a 공문 may carry a letter or a form as its attachment.
#include "fields/kind.hpp"

#include "common/regex.hpp"
#include "fields/names.hpp"

namespace dashboard::fields {
namespace {

// How many blanks to fill in make a text a form.
constexpr int FORM_BLANKS = 2;

bool says_home_letter(const Lines& lines) {
  const std::size_t top = std::min(lines.size(), lines.nth_filled(5));
  for (std::size_t i = 0; i < top; ++i) {
    if (lines[i].size() < 200 && compact(lines[i]).find("가정통신") != std::string::npos) return true;
  }
  return false;
}

bool school_head(std::string_view line) {
  std::string c = compact(without_seal_note(line));
  return c.ends_with("학교장") || c.ends_with("교장") || c.ends_with("유치원장");
}

// Blanks of a form: "년   월   일" without digits, "(서명 또는 인)", "(인)" closing a short line.
int form_blanks(const Lines& lines) {
  static const common::Regex blank(R"(^(?:.{0,40}\s)?년\s+월\s+일\s*$|\(\s*서명\s*(?:또는\s*인)?\s*\)|\(\s*인\s*\)\s*$)");
  int n = 0;
  for (std::size_t i = 0; i < lines.size() && n < FORM_BLANKS; ++i) {
    if (!lines[i].empty() && lines[i].size() < 120 && blank.search(lines[i])) ++n;
  }
  return n;
}

}  // namespace

Kind read_kind(const Lines& lines, const Layout& layout, const KindSigns& signs) {
  if (layout.press_head != NONE) return Kind::press_release;
  if (signs.registered || signs.sender_name || signs.notice_number) return Kind::gongmun;
  if (says_home_letter(lines)) return Kind::home_letter;
  if (layout.closing_head != NONE && layout.recipient == NONE && school_head(lines[layout.closing_head])) {
    return Kind::home_letter;
  }
  if (layout.form_mark != NONE || form_blanks(lines) >= FORM_BLANKS) return Kind::form;
  // A 두문 and a 본문 closed by "끝." without its 결문: a 공문 still.
  if (layout.title != NONE && layout.end_mark != NONE) return Kind::gongmun;
  return Kind::other;
}

}  // namespace dashboard::fields
