// Label words matched letter by letter with any blanks between the letters,
// and the closed list of the cell labels that are never values.
#include "fields/labels.hpp"

#include <string>

#include "common/regex.hpp"
#include "common/utf8.hpp"
#include "common/utf8_codec.hpp"
#include "fields/text_lines.hpp"

namespace dashboard::fields {
namespace {

using common::detail::decode_one;

// Labels that stand alone in a cell. Written without blanks; a trailing colon
// is ignored when a line is compared with them.
constexpr std::string_view CELL_LABELS[] = {
    "수신",     "수신자",   "수신처",   "(경유)",   "경유",     "제목",     "시행",     "시행일",   "시행일자",
    "접수",     "접수일",   "문서번호", "생산등록번호", "등록일", "결재일",   "결재일자", "공개여부", "공개구분",
    "방침번호", "보존기간", "우",       "전화",     "/전화",    "전송",     "/전송",    "협조자",   "협조",
    "발신명의", "발신",     "붙임",     "보도시점", "보도일시", "배포",     "배포일시", "담당부서", "책임자",
    "담당자",   "기안자",   "검토자",   "결재권자", "전결",     "대결",     "홈페이지", "전자우편"};

bool is_colon(char32_t cp) { return cp == ':' || cp == U'：'; }

}  // namespace

std::optional<std::string_view> after_label(std::string_view line, std::string_view word) {
  std::size_t i = 0;
  bool first = true;
  for (std::size_t w = 0; w < word.size();) {
    char32_t want = 0;
    std::size_t wn = decode_one(word, w, want);
    if (wn == 0) return std::nullopt;
    w += wn;
    // Blanks may stand between the letters, not before the first.
    for (;;) {
      if (i >= line.size()) return std::nullopt;
      char32_t cp = 0;
      std::size_t n = decode_one(line, i, cp);
      if (n == 0) return std::nullopt;
      if (!first && common::is_space(cp)) {
        i += n;
        continue;
      }
      if (cp != want) return std::nullopt;
      i += n;
      break;
    }
    first = false;
  }
  if (i == line.size()) return std::string_view();
  char32_t next = 0;
  std::size_t n = decode_one(line, i, next);
  if (n == 0 || !(common::is_space(next) || is_colon(next))) return std::nullopt;
  std::string_view rest = trim_view(line.substr(i));
  if (!rest.empty()) {
    char32_t c = 0;
    std::size_t cn = decode_one(rest, 0, c);
    if (cn > 0 && is_colon(c)) rest = trim_view(rest.substr(cn));
  }
  return rest;
}

std::optional<std::string_view> after_any_label(std::string_view line, std::initializer_list<std::string_view> words,
                                                std::size_t* which) {
  std::size_t k = 0;
  for (std::string_view word : words) {
    if (auto rest = after_label(line, word)) {
      if (which != nullptr) *which = k;
      return rest;
    }
    ++k;
  }
  return std::nullopt;
}

bool is_cell_label(std::string_view line) {
  // Labels are short; a long line is text.
  if (line.empty() || line.size() > 40) return false;
  std::string c = compact(line);
  while (!c.empty() && (c.back() == ':')) c.pop_back();
  if (c.size() >= 3 && c.compare(c.size() - 3, 3, "：") == 0) c.resize(c.size() - 3);
  for (std::string_view label : CELL_LABELS) {
    if (c == label) return true;
  }
  return false;
}

bool starts_like_item(std::string_view line) {
  static const common::Regex item("^" + std::string(ITEM_MARK));
  return item.search(line.substr(0, 16));
}

}  // namespace dashboard::fields
