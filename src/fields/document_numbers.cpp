// The shapes of document numbers. The department part is what 처리과 names are
// made of; the serial is the register's yearly count, at most seven digits.
#include "fields/document_numbers.hpp"

#include <algorithm>

#include "common/regex.hpp"
#include "fields/labels.hpp"

namespace dashboard::fields {
namespace {

using common::Regex;
using common::RegexMatch;

// A department's word: Hangul, the ○ of masked letters, digits, Latin letters,
// "市" or "(재)".
constexpr std::string_view DEPARTMENT_WORD = R"((?:[가-힣○◯●市道郡區A-Za-z0-9()·]+))";
constexpr std::string_view DASH = R"((?:-|–|—|‐|－))";

}  // namespace

bool is_department_number(std::string_view text) {
  if (text.size() > 120) return false;
  static const Regex re(std::string(R"(^)") + std::string(DEPARTMENT_WORD) + R"((?:\s)" + std::string(DEPARTMENT_WORD) +
                        R"()?\s*)" + std::string(DASH) + R"(\s*[0-9]{1,7}$)");
  static const Regex letter(R"([가-힣○◯●])");
  // The serial is digits, so a letter stands in the department part.
  return re.full_match(text) && letter.search(text);
}

std::optional<std::string_view> notice_number(std::string_view line) {
  if (line.size() > 200) return std::nullopt;
  static const Regex re(
      R"(^[\[［【(（<]?\s*()"
      R"((?:[^\s\[\]［］【】0-9]{1,30}\s*){0,3}?(?:공고|고시|훈령|예규|告示)\s*제\s*[0-9]{4}\s*(?:-|–|—|－)\s*[0-9]{1,5}\s*호)"
      R"(|가정\s*통신(?:문)?\s*(?:제\s*)?[0-9]{4}\s*(?:-|–|—|－)\s*[0-9]{1,5}\s*호?))"
      R"(\s*[\]］】)）>]?$)");
  RegexMatch m;
  if (!re.match_start(line, m)) return std::nullopt;
  std::string_view number = m.group(1);
  // Revision history names a notice with its date first: "개정 2022. 4. 1. … 고시 제2022-26호".
  if (number.starts_with("개정") || number.starts_with("제정") || number.starts_with("일부개정")) return std::nullopt;
  return number;
}

std::vector<std::pair<std::size_t, std::size_t>> citation_spans(std::string_view line) {
  static const Regex re(std::string(R"((?<![가-힣A-Za-z0-9])[가-힣○◯市A-Za-z0-9()·]*[가-힣○◯市][가-힣○◯市A-Za-z0-9()·]*\s*)") +
                        std::string(DASH) +
                        R"(\s*[0-9]{1,7}\s*(?:호(?:\s*[(（][^()（）]{0,60}[)）])?|[(（][^()（）]{0,60}[)）]\s*(?:호)?))");
  std::vector<std::pair<std::size_t, std::size_t>> spans;
  RegexMatch m;
  for (std::size_t from = 0; from < line.size() && re.search(line, m, from);) {
    spans.emplace_back(m.begin(), m.end());
    from = std::max(m.end(), m.begin() + 1);
  }
  return spans;
}

bool is_reference_item(std::string_view line) {
  static const Regex re("^(?:" + std::string(ITEM_MARK) + R"()?\s*관\s*련(?:\s*근\s*거|\s*문\s*서|\s*법\s*령|\s*규\s*정)?\s*(?:[:：]|$|\S*\s*-\s*[0-9]))");
  RegexMatch m;
  return re.match_start(line.substr(0, std::min<std::size_t>(line.size(), 64)), m);
}

}  // namespace dashboard::fields
