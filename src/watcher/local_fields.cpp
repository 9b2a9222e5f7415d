// Local rules over the lines of a 공문. Korean official documents follow one
// layout (행정업무규정): letterhead, 수신, (경유), 제목, body, 붙임, the
// sender's name, then 시행 and 접수 lines with the document number and date.
// The rules read that layout line by line; they never guess beyond it.
#include "watcher/local_fields.hpp"

#include <set>
#include <string>
#include <vector>

#include "common/regex.hpp"
#include "common/utf8.hpp"
#include "render/doc_sets.hpp"

namespace dashboard::watcher {
namespace {

using common::Json;
using common::Regex;
using common::RegexMatch;

// A full date: 2026. 9. 5., 2026-09-05, 2026년 9월 5일, 2026.9.5.(금).
constexpr std::string_view FULL_DATE = R"(\d{4}\s*[.\-/년]\s*\d{1,2}\s*[.\-/월]\s*\d{1,2}\s*(?:일|\.)?)";
// A deadline date: the year may be left out, a weekday and a time may follow.
constexpr std::string_view DEADLINE_DATE =
    R"((?:\d{4}\s*[.\-/년]\s*)?\d{1,2}\s*[.\-/월]\s*\d{1,2}\s*(?:일|\.)?(?:\s*\([월화수목금토일]\))?)"
    R"((?:\s*\d{1,2}\s*(?::\s*\d{2}|시(?:\s*\d{1,2}\s*분)?))?)";
constexpr std::size_t MAX_LABEL_CHARS = 40;
constexpr std::size_t MAX_VALUE_CHARS = 120;

std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

std::string clean(std::string_view value) {
  return common::take_code_points(common::trim(value), MAX_VALUE_CHARS);
}

const Regex& number_line() {
  static const Regex re(R"(^\s*문\s*서\s*번\s*호\s*[:：]?\s*(\S.*?)\s*$)");
  return re;
}
const Regex& numbered() {
  static const Regex re(R"((?<!\w)제\s*([0-9A-Za-z가-힣()\-]*?\d+)\s*호(?!\w))");
  return re;
}
// 시행 한빛초등학교-1782 (2026. 9. 5.)   접수 교육지원청-3381 (2026. 9. 6.)
const Regex& stamp_line(std::string_view word) {
  static const Regex enforce(std::string(R"(^\s*시\s*행\s*[:：]?\s*(\S*?-\d+)?\s*\(?\s*()") + std::string(FULL_DATE) +
                             R"()?)");
  static const Regex receipt(std::string(R"(^\s*접\s*수\s*[:：]?\s*(\S*?-\d+)?\s*\(?\s*()") + std::string(FULL_DATE) +
                             R"()?)");
  return word == "시행" ? enforce : receipt;
}
const Regex& sender_line() {
  static const Regex re(R"(^\s*발\s*신(?:\s*기\s*관)?\s*[:：]?\s+(\S.*?)\s*$)");
  return re;
}
const Regex& addressee_line() {
  static const Regex re(R"(^\s*수\s*신(?:\s*[:：]\s*|\s+)(\S.*?)\s*$)");
  return re;
}
// A line that is an organisation's name alone, perhaps with its head's title
// after it: 서울특별시강남서초교육지원청, 한빛초등학교장, 서울특별시교육감.
const Regex& organization_line() {
  static const Regex re(
      R"(^\s*((?:[가-힣0-9]+ ){0,2}[가-힣0-9]*(?:교육지원청|교육청|교육부|학교))\s*(?:장|교육장|교육감|장관)?\s*$)");
  return re;
}
const Regex& deadline_date() {
  static const Regex re(DEADLINE_DATE);
  return re;
}
const Regex& deadline_word() {
  static const Regex re(R"(까지|기한|마감|제출)");
  return re;
}

void set_if_absent(Json& fields, const char* key, const std::string& value) {
  if (!value.empty() && !fields.contains(key)) fields[key] = value;
}

// The 공문's own number is the sender's (시행); the date that matters to the
// school is its receipt (접수), else the enforcement date.
void stamp_fields(const std::vector<std::string_view>& lines, Json& fields) {
  auto first = [&](std::string_view word, std::size_t group) -> std::string {
    for (std::string_view line : lines) {
      RegexMatch m;
      if (stamp_line(word).match_start(line, m) && m.has(group)) return clean(m.group(group));
    }
    return {};
  };
  std::string number = first("시행", 1);
  set_if_absent(fields, "document_number", number.empty() ? first("접수", 1) : number);
  std::string date = first("접수", 2);
  set_if_absent(fields, "receipt_date", date.empty() ? first("시행", 2) : date);
}

std::string label_before(std::string_view line, std::size_t at) {
  std::string label = common::trim(line.substr(0, at));
  // Bullets and numbering in front of a line say nothing about the deadline.
  static const Regex lead(R"(^(?:[-*·•○◦□■▶※]|\(?\d{1,2}[.)]|[가-하][.)])\s*)");
  label = lead.replace_all(label, "");
  static const Regex tail(R"([\s:：,]+$)");
  label = tail.replace_all(label, "");
  if (common::count_code_points(label) > MAX_LABEL_CHARS) {
    label = "…" + common::from_u32(common::to_u32(label).substr(common::count_code_points(label) - MAX_LABEL_CHARS));
  }
  return label.empty() ? "기한" : label;
}

Json deadlines_of(const std::vector<std::string_view>& lines) {
  Json deadlines = Json::array();
  std::set<std::string> dates;
  for (std::string_view line : lines) {
    if (!deadline_word().search(line)) continue;
    RegexMatch m;
    std::size_t from = 0;
    while (deadline_date().search(line, m, from)) {
      from = std::max(m.end(), m.begin() + 1);
      std::string_view after = line.substr(m.end(), 24);
      std::string_view before = line.substr(0, m.begin());
      // The date of the deadline itself: "9. 20.(금)까지", "제출 기한: 9. 20.", "마감일 2026. 9. 30."
      bool marked = common::trim(after).starts_with("까지") || deadline_word().search(before);
      if (!marked) continue;
      std::string date = clean(m.group());
      if (!dates.insert(date).second) continue;
      deadlines.push_back(Json{{"label", label_before(line, m.begin())}, {"date", date}});
    }
  }
  return deadlines;
}

// Group 1 of the first line that `re` matches (from its start, or anywhere
// with `anywhere`), cleaned; empty when no line does.
std::string first_line_value(const std::vector<std::string_view>& lines, const Regex& re, bool anywhere = false) {
  for (std::string_view line : lines) {
    RegexMatch m;
    if (anywhere ? re.search(line, m) : re.match_start(line, m)) return clean(m.group(1));
  }
  return {};
}

}  // namespace

Json local_fields(std::string_view text) {
  Json fields = Json::object();
  std::vector<std::string_view> lines = lines_of(text);
  set_if_absent(fields, "document_number", first_line_value(lines, number_line()));
  stamp_fields(lines, fields);
  if (!fields.contains("document_number")) {
    set_if_absent(fields, "document_number", first_line_value(lines, numbered(), true));
  }
  set_if_absent(fields, "organization", first_line_value(lines, sender_line()));
  set_if_absent(fields, "organization", first_line_value(lines, organization_line()));
  set_if_absent(fields, "target", first_line_value(lines, addressee_line()));
  Json deadlines = deadlines_of(lines);
  if (!deadlines.empty()) fields["deadlines"] = std::move(deadlines);
  return fields;
}

Json file_name_fields(std::string_view filename) {
  Json fields = Json::object();
  if (auto group = render::parse_doc_group(filename)) fields["document_number"] = group->key;
  return fields;
}

Json with_file_name_fields(Json fields, std::string_view filename) {
  const Json extra = file_name_fields(filename);
  for (auto it = extra.begin(); it != extra.end(); ++it) {
    if (!fields.contains(it.key())) fields[it.key()] = *it;
  }
  return fields;
}

}  // namespace dashboard::watcher
