// Names by their endings. The endings are those of Korean public bodies and
// their heads; a line must also be short and free of a sentence's punctuation,
// so a body paragraph that happens to end in "…장" is never a name.
#include "fields/names.hpp"

#include <string>

#include "common/utf8.hpp"
#include "fields/labels.hpp"
#include "fields/text_lines.hpp"

namespace dashboard::fields {
namespace {

constexpr std::string_view HEAD_TITLES[] = {
    "교육감", "교육장", "장관",   "차관",   "대표이사", "이사장", "총장",   "학장",   "시장",
    "도지사", "지사",   "군수",   "구청장", "청장",     "처장",   "원장",   "관장",   "소장",
    "서장",   "단장",   "본부장", "센터장", "회장",     "위원장", "국장",   "실장",   "학교장",
    "교장",   "사장",   "과장",   "대사",   "총재",     "지부장", "지청장", "조합장", "협회장"};

// Positions of the approval rows and of a unit's own staff: never a 발신명의.
constexpr std::string_view NOT_HEADS[] = {"팀장", "계장", "반장", "파트장", "주무관", "담당", "귀하", "부서장"};

// What the names of public bodies end with. One-letter endings are common
// words' endings too ("감소", "신청서", "결과"), so those are kept apart below.
constexpr std::string_view ORGANIZATION_ENDINGS[] = {
    "청",     "부",     "처",     "원",     "시",     "도",     "군",     "구",     "단",     "관",     "국",
    "과",     "실",     "학교",   "소방서", "경찰서", "세무서", "센터",   "재단",   "공단",   "공사",   "본부",
    "협회",   "조합",   "법인",   "대학",   "위원회", "협의회", "연합회", "체육회", "의회",   "학회",   "사업소",
    "사무소", "연구소", "출장소", "보건소", "관리소", "검사소", "유치원", "지원청"};

// Words that end like a body's name and are none.
constexpr std::string_view NOT_ORGANIZATIONS[] = {
    "요청", "신청", "지원", "일시", "게시", "제시", "표시", "제도", "지도", "정도", "연구", "요구", "도구",
    "명단", "판단", "수단", "기관", "보관", "주관", "전국", "각국", "효과", "통과", "사실", "교실", "확실",
    "방안", "계획", "결과", "1부",  "부분", "일부", "전부"};

// What a 제목 ends with, the way 공문 name their business.
constexpr std::string_view TITLE_ENDINGS[] = {
    "요청", "안내", "알림", "협조", "계획", "통보", "보고", "결과", "개최", "공고", "모집", "신청", "제출",
    "추진", "실시", "운영", "홍보", "조사", "회신", "변경", "지정", "선정", "승인", "협의", "의뢰", "참석",
    "참가", "공모", "점검", "시행", "개정", "송부", "배부", "통지", "전달", "연수", "평가", "건",   "방안",
    "지침", "계획서", "결과서", "보고서", "제출요청", "대책", "현황", "일정", "수립", "접수", "발송",
    "추천"};

// Text punctuation that no name holds.
constexpr std::string_view SENTENCE_MARKS[] = {",", ":", "：", ";", "「", "」", "『", "』", "\"", "“", "”",
                                               "?", "!",  "。", "《", "》", "<",  ">",  "="};

bool holds_sentence_marks(std::string_view text) {
  for (std::string_view mark : SENTENCE_MARKS) {
    if (text.find(mark) != std::string_view::npos) return true;
  }
  return false;
}

template <std::size_t N>
bool ends_with_any(std::string_view text, const std::string_view (&endings)[N]) {
  for (std::string_view e : endings) {
    if (text.ends_with(e)) return true;
  }
  return false;
}

bool starts_with_digit(std::string_view text) { return !text.empty() && text[0] >= '0' && text[0] <= '9'; }

// A name: short, no sentence, no numbered item, a few words at most (any
// number when its letters are spaced one by one).
bool name_shaped(std::string_view line, const std::string& c) {
  if (line.empty() || line.size() > 120) return false;
  std::size_t chars = common::count_code_points(c);
  if (chars < 2 || chars > 30) return false;
  if (holds_sentence_marks(line) || starts_with_digit(c) || c.ends_with(".")) return false;
  // Spaced letters are a name's setting, even where the first is a masked ○.
  if (letter_spaced(line)) return true;
  if (starts_like_item(line)) return false;
  std::vector<std::string> words = common::split_on_space(line);
  if (words.size() > 4) return false;
  // A word that modifies the next ("꿈을 키우는 행복한 학교") makes a phrase, not a name.
  for (std::size_t k = 0; k + 1 < words.size(); ++k) {
    for (std::string_view ending : {"는", "을", "를", "은", "한", "운", "며"}) {
      if (words[k].ends_with(ending)) return false;
    }
  }
  return true;
}

}  // namespace

bool letter_spaced(std::string_view line) {
  std::vector<std::string> words = common::split_on_space(line);
  if (words.size() < 3) return false;
  for (const std::string& w : words) {
    if (common::count_code_points(w) != 1) return false;
  }
  return true;
}

std::string_view without_seal_note(std::string_view line) {
  for (std::string_view note : {"(직인생략)", "[직인생략]", "(직인 생략)", "[직인 생략]", "(인)", "(직인)"}) {
    if (line.ends_with(note)) return trim_view(line.substr(0, line.size() - note.size()));
  }
  return line;
}

bool is_head_title(std::string_view line) {
  line = without_seal_note(line);
  std::string c = compact(line);
  if (!name_shaped(line, c) || common::count_code_points(c) < 3) return false;
  for (std::string_view n : NOT_HEADS) {
    if (c.ends_with(n)) return false;
  }
  return ends_with_any(c, HEAD_TITLES);
}

bool is_organization_name(std::string_view line) {
  std::string c = compact(line);
  if (!name_shaped(line, c)) return false;
  if (ends_with_any(c, TITLE_ENDINGS) || ends_with_any(c, NOT_ORGANIZATIONS) || is_head_title(line)) return false;
  return ends_with_any(c, ORGANIZATION_ENDINGS);
}

bool reads_as_title(std::string_view line) {
  if (line.empty() || line.size() > 300 || starts_like_item(line) || is_cell_label(line)) return false;
  std::string c = compact(line);
  // A remark after the title proper: "… 안내 (재강조)".
  if (c.ends_with(")")) {
    std::size_t open = c.rfind('(');
    if (open != std::string::npos && open > 0) c.resize(open);
  }
  while (!c.empty() && (c.ends_with("」") || c.ends_with("』"))) c.resize(c.size() - 3);
  std::size_t chars = common::count_code_points(c);
  if (chars < 4 || chars > 100 || c.ends_with(".")) return false;
  return ends_with_any(c, TITLE_ENDINGS);
}

}  // namespace dashboard::fields
