// Each date of a line that holds a deadline's word ("까지", "기한", "마감",
// "기간") is read with the clause around it: the words before it (an item's
// label, a period's name) and after it (what is due). The date's year, when
// left out, comes from the document's own date, and the calendar gets it in
// the official form with the weekday and time as written.
#include "fields/deadlines.hpp"

#include <algorithm>
#include <set>
#include <string>
#include <tuple>

#include "common/regex.hpp"
#include "common/utf8.hpp"
#include "fields/dates.hpp"
#include "fields/document_numbers.hpp"
#include "fields/labels.hpp"

namespace dashboard::fields {
namespace {

using common::Regex;
using common::RegexMatch;

// What is due after "까지": the stems of the verbs and nouns that set a deadline.
constexpr std::string_view DUE_WORDS[] = {"제출", "회신", "보고", "신청", "추천", "등록", "접수", "송부", "통보", "응모",
                                          "납부", "입력", "회송", "신고", "반납", "발송", "탑재", "공모", "이수", "응답",
                                          "모집"};
// What a period to submit or apply in is named after, besides those.
constexpr std::string_view PERIOD_WORDS[] = {"원서", "입찰", "참가"};

// A line longer than this is read in windows around its deadline words.
constexpr std::size_t WHOLE_LINE_BYTES = 2000;
constexpr std::size_t WINDOW_BYTES = 300;
// Windows that meet are merged up to this size, so that each is read in time
// proportional to it and the reading can stop once the cap of deadlines is reached.
constexpr std::size_t MAX_WINDOW_BYTES = 4000;
// How far before a date its label may begin, and after "까지" what is due.
constexpr std::size_t LABEL_BYTES = 64;
constexpr std::size_t DUE_BYTES = 240;
// How close before a date the word that names a period stands ("기간 : ", "기한: ~").
constexpr std::size_t PERIOD_WORD_BYTES = 24;
// How far a clause reaches on either side of its date.
constexpr std::size_t CLAUSE_BYTES = 400;
constexpr std::size_t MAX_LABEL_CHARS = 20;

bool has_period_word(std::string_view text) {
  for (std::string_view w : {"기간", "기한", "마감"}) {
    if (text.find(w) != std::string_view::npos) return true;
  }
  return false;
}

bool has_deadline_word(std::string_view line) {
  for (std::string_view w : {"까지", "기한", "마감", "기간"}) {
    if (line.find(w) != std::string_view::npos) return true;
  }
  return false;
}

// The due word that starts first in `text`, walking it once: each word is
// tried only where its first syllable's bytes stand.
std::string_view first_due_word(std::string_view text, std::size_t* at = nullptr) {
  for (std::size_t i = 0; i + 6 <= text.size(); ++i) {
    for (std::string_view w : DUE_WORDS) {
      if (text[i] == w[0] && text[i + 1] == w[1] && text[i + 2] == w[2] && text.substr(i, w.size()) == w) {
        if (at != nullptr) *at = i;
        return w;
      }
    }
  }
  if (at != nullptr) *at = std::string_view::npos;
  return {};
}

bool names_due_work(std::string_view text) {
  if (!first_due_word(text).empty()) return true;
  for (std::string_view w : PERIOD_WORDS) {
    if (text.find(w) != std::string_view::npos) return true;
  }
  return false;
}

bool hangul_before(std::string_view s, std::size_t at) {
  if (at < 3) return false;
  auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  std::size_t k = at - 3;
  if (b(k) < 0xEA || b(k) > 0xED) return false;
  char32_t cp = ((b(k) & 0x0F) << 12) | ((b(k + 1) & 0x3F) << 6) | (b(k + 2) & 0x3F);
  return cp >= 0xAC00 && cp <= 0xD7A3;
}

// A sentence ends with a dot after a word of Hangul ("…바랍니다.", "…제출함.") and
// a blank; an item's mark ("마. ") is one syllable alone.
bool sentence_end_at(std::string_view s, std::size_t k) {
  return s[k] == '.' && hangul_before(s, k) && hangul_before(s, k - 3) &&
         (k + 1 == s.size() || s[k + 1] == ' ' || s[k + 1] == '\t');
}

std::size_t clause_start(std::string_view s, std::size_t at) {
  std::size_t low = at > CLAUSE_BYTES ? at - CLAUSE_BYTES : 0;
  for (std::size_t k = at; k > low; --k) {
    if (sentence_end_at(s, k - 1)) return k;
  }
  if (low == 0) return 0;
  while (low < at && (static_cast<unsigned char>(s[low]) & 0xC0) == 0x80) ++low;
  return low;
}

std::size_t clause_end(std::string_view s, std::size_t at) {
  std::size_t high = std::min(s.size(), at + CLAUSE_BYTES);
  for (std::size_t k = at; k < high; ++k) {
    if (sentence_end_at(s, k)) return k + 1;
  }
  while (high < s.size() && (static_cast<unsigned char>(s[high]) & 0xC0) == 0x80) ++high;
  return high;
}

// The last (first) `n` bytes of `s` at most, cut on a character's boundary.
std::string_view tail(std::string_view s, std::size_t n) {
  if (s.size() <= n) return s;
  std::size_t from = s.size() - n;
  while (from < s.size() && (static_cast<unsigned char>(s[from]) & 0xC0) == 0x80) ++from;
  return s.substr(from);
}
std::string_view head(std::string_view s, std::size_t n) {
  if (s.size() <= n) return s;
  while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
  return s.substr(0, n);
}

std::string_view without_item_mark(std::string_view text) {
  static const Regex mark("^" + std::string(ITEM_MARK) + R"(\s*)");
  RegexMatch m;
  text = trim_view(text);
  while (mark.match_start(text, m) && m.end() > 0) text = trim_view(text.substr(m.end()));
  return text;
}

// Standing rules name a recurring date: "매년", "매 3년째의", "전년도", "다음 달".
bool standing_rule(std::string_view clause) {
  static const Regex re(R"((?<![가-힣])매\s*(?:년|월|주|일|분기|학기|회계연도|[0-9])|전년도|다음\s*(?:해|달|연도)|익년|익월|해당\s*연도)");
  return re.search(clause);
}

struct Named {
  std::string label;
  bool labelled = false;  // named 기한 or 마감
  // False for a named period in which nothing is due ("계약기간", "점용기간"):
  // its end is no deadline, whatever the words after it say.
  bool deadline = true;
};

// The words right before a date that name it: "입찰서 제출 기간 :", "(신청 기간)",
// "제출기한 :", "원서접수 마감일(". Nothing when they name nothing.
std::optional<Named> period_name(std::string_view before) {
  // "제출 기한 : ~2026. 8. 27.": a period written by its end alone.
  std::string_view t = trim_view(before);
  while (!t.empty() && (t.ends_with(":") || t.ends_with("(") || t.ends_with("[") || t.ends_with("~"))) {
    t = trim_view(t.substr(0, t.size() - 1));
  }
  for (std::string_view mark : {"：", "（", "「", "～"}) {
    if (t.ends_with(mark)) t = trim_view(t.substr(0, t.size() - mark.size()));
  }
  if (t.ends_with(")")) t = trim_view(t.substr(0, t.size() - 1));
  for (std::string_view open : {"(", "（", "[", ",", "·", ":", "："}) {
    std::size_t p = t.rfind(open);
    if (p != std::string_view::npos) t = trim_view(t.substr(p + open.size()));
  }
  t = without_item_mark(t);
  std::vector<std::string> words = common::split_on_space(t);
  if (words.empty() || words.size() > 6) return std::nullopt;
  std::string c;
  for (const std::string& w : words) c += w;
  struct Suffix {
    std::string_view word;
    bool labelled;
  };
  static constexpr Suffix SUFFIXES[] = {{"마감일시", true}, {"마감기한", true}, {"마감일", true}, {"마감", true},
                                        {"기한", true},     {"기간", false}};
  for (const Suffix& s : SUFFIXES) {
    if (!c.ends_with(s.word)) continue;
    std::string stem_compact = c.substr(0, c.size() - s.word.size());
    if (stem_compact.ends_with("재검토") || (!s.labelled && !names_due_work(stem_compact))) {
      return Named{std::string(), false, false};
    }
    // The stem as written: the words before the suffix, which may share its last word.
    std::string stem;
    std::size_t left = stem_compact.size();
    for (const std::string& w : words) {
      if (left == 0) break;
      std::string piece = w.substr(0, std::min(w.size(), left));
      left -= piece.size();
      if (!stem.empty()) stem += ' ';
      stem += piece;
    }
    if (common::count_code_points(stem) > MAX_LABEL_CHARS) return std::nullopt;
    if (stem.empty()) stem = s.word.starts_with("마감") ? "마감" : "기한";
    return Named{stem, s.labelled};
  }
  return std::nullopt;
}

// An item's own label before its colon ("마. 결과제출 : 각 부서는 …") when it names what is due.
std::optional<std::string> item_label(std::string_view clause) {
  if (clause.find(':') == std::string_view::npos && clause.find("：") == std::string_view::npos) return std::nullopt;
  std::string_view t = without_item_mark(clause);
  std::size_t colon = std::min(t.find(':'), t.find("："));
  if (colon == std::string_view::npos || colon > 60) return std::nullopt;
  std::string_view label = trim_view(t.substr(0, colon));
  if (label.empty() || common::count_code_points(label) > MAX_LABEL_CHARS || !names_due_work(label)) return std::nullopt;
  return std::string(label);
}

// A document's word for what is handed in: "신청서", "결과", "의견", "명단".
bool names_a_paper(std::string_view word) {
  for (std::string_view end : {"서", "표", "안", "물", "록", "본", "단", "과", "견", "료", "획", "식", "적", "증", "지"}) {
    if (word.ends_with(end)) return true;
  }
  return false;
}

// "신청서는 2027. 1. 15.까지 제출", "까지 결과를 작성하여 보고": the paper that is
// due, when one of the last `reach` words names it as the object.
std::string paper_before(std::string_view text, std::size_t reach) {
  static const Regex hangul(R"(^[가-힣]{2,8}$)");
  std::vector<std::string> words = common::split_on_space(text);
  for (std::size_t k = 0; k < words.size() && k < reach; ++k) {
    std::string w = words[words.size() - 1 - k];
    for (std::string_view particle : {"는", "은", "을", "를"}) {
      if (!w.ends_with(particle)) continue;
      w.resize(w.size() - particle.size());
      return hangul.full_match(w) && names_a_paper(w) ? w : std::string();
    }
  }
  return {};
}

std::string due_label(std::string_view before, std::string_view after_mark, std::string_view due, std::size_t due_at) {
  // After "까지" the object may stand a verb or two before what is due; before
  // the date only right before it.
  std::string paper = paper_before(after_mark.substr(0, due_at), 3);
  if (paper.empty()) paper = paper_before(before, 1);
  return paper.empty() ? std::string(due) : paper + " " + std::string(due);
}

class Reader {
 public:
  Reader(const Lines& lines, DocumentDate date) : lines_(lines), date_(date) {}

  void read_line(std::size_t i) {
    std::string_view line = lines_[i];
    if (is_reference_item(line)) return;
    if (line.size() <= WHOLE_LINE_BYTES) {
      std::size_t next = lines_.next_filled(i, 1);
      current_line_ = line;
      next_line_ = next == NONE ? std::string_view() : lines_[next];
      if (!has_deadline_word(line)) return;
      std::vector<DateAt> dates = find_dates(line);
      read_window(line, dates);
      read_cells(i, dates);
      return;
    }
    current_line_ = next_line_ = {};
    for (auto [from, to] : windows(line)) {
      if (full()) return;
      std::string_view w = line.substr(from, to - from);
      read_window(w, find_dates(w));
    }
  }

  std::vector<Deadline> take() { return std::move(found_); }
  // The cap is reached: the deadlines kept are the first in text order, so no later line can change them.
  bool full() const { return found_.size() >= MAX_DEADLINES; }

 private:
  // Windows of a long line around its deadline words, merged where they meet.
  static std::vector<std::pair<std::size_t, std::size_t>> windows(std::string_view line) {
    std::vector<std::size_t> hits;
    for (std::string_view w : {"까지", "기한", "마감", "기간"}) {
      for (std::size_t p = line.find(w); p != std::string_view::npos; p = line.find(w, p + w.size())) hits.push_back(p);
    }
    std::sort(hits.begin(), hits.end());
    std::vector<std::pair<std::size_t, std::size_t>> out;
    for (std::size_t p : hits) {
      std::size_t from = p > WINDOW_BYTES ? p - WINDOW_BYTES : 0, to = std::min(line.size(), p + WINDOW_BYTES);
      while (from > 0 && (static_cast<unsigned char>(line[from]) & 0xC0) == 0x80) --from;
      while (to < line.size() && (static_cast<unsigned char>(line[to]) & 0xC0) == 0x80) ++to;
      if (!out.empty() && from <= out.back().second && to - out.back().first <= MAX_WINDOW_BYTES) {
        out.back().second = std::max(out.back().second, to);
      } else {
        out.emplace_back(from, to);
      }
    }
    return out;
  }

  void read_window(std::string_view w, const std::vector<DateAt>& dates) {
    if (dates.empty()) return;
    std::vector<std::pair<std::size_t, std::size_t>> cited = citation_spans(w);
    std::size_t consumed = 0;
    auto citation = cited.begin();
    for (std::size_t k = 0; k < dates.size(); ++k) {
      const DateAt& d = dates[k];
      if (full()) return;
      if (d.begin < consumed) continue;
      // Both lists run left to right.
      while (citation != cited.end() && citation->second <= d.begin) ++citation;
      if (citation != cited.end() && d.begin >= citation->first) continue;
      std::optional<DateAt> end = range_end(w, d);
      const DateAt& last = end ? *end : d;
      // A clause ends where the next date begins, so each date's words are its own.
      std::size_t next = last.end;
      while (k + 1 < dates.size() && dates[k + 1].begin < next) ++k;
      std::size_t stop = k + 1 < dates.size() ? dates[k + 1].begin : w.size();
      consumed = last.end;
      read_date(w.substr(0, stop), d, last);
    }
  }

  void read_date(std::string_view w, const DateAt& first, const DateAt& last) {
    if (seen(last)) return;
    std::size_t cs = clause_start(w, first.begin), ce = clause_end(w, last.end);
    std::string_view before = w.substr(cs, first.begin - cs);
    std::string_view after = w.substr(last.end, ce > last.end ? ce - last.end : 0);
    if (standing_rule(before)) return;
    std::string_view rest = trim_view(after);
    bool marked = rest.starts_with("까지");
    // A period's or a deadline's name ends right before the date; most dates have none.
    std::optional<Named> named;
    if (has_period_word(tail(before, PERIOD_WORD_BYTES))) named = period_name(tail(before, LABEL_BYTES));
    if (named && !named->deadline) return;
    if (!named && marked) {
      std::string_view after_mark = head(rest.substr(std::string_view("까지").size()), DUE_BYTES);
      for (std::string_view particle : {"를", "의", "로", "와"}) {
        if (after_mark.starts_with(particle)) return;
      }
      std::size_t due_at = std::string_view::npos;
      std::string_view due = first_due_word(after_mark, &due_at);
      if (std::optional<std::string> item = item_label(before)) {
        named = Named{*item, false};
      } else if (!due.empty()) {
        named = Named{due_label(before, after_mark, due, due_at), false};
      } else if (std::string_view wrapped = wrapped_rest(w, after_mark); !wrapped.empty()) {
        // A PDF wraps the sentence after "까지": what is due opens the next line.
        due = first_due_word(wrapped, &due_at);
        named = Named{due_label(before, wrapped, due, due_at), false};
        add(last, marked, std::move(named->label), false, joined_source(w, next_line_));
        return;
      }
    }
    if (!named) return;
    add(last, marked, std::move(named->label), named->labelled, w.substr(cs, ce - cs));
  }

  // The start of the next line when the sentence in `w` breaks off right after
  // "까지" and that line goes on with what is due; empty otherwise.
  std::string_view wrapped_rest(std::string_view w, std::string_view after_mark) const {
    const char* line_end = current_line_.data() + current_line_.size();
    if (next_line_.empty() || !trim_view(after_mark).empty() || w.data() + w.size() != line_end ||
        after_mark.data() + after_mark.size() != line_end) {
      return {};
    }
    if (starts_like_item(next_line_) || is_cell_label(next_line_)) return {};
    std::string_view opening = head(next_line_, 60);
    std::size_t at = std::string_view::npos;
    first_due_word(opening, &at);
    return at == std::string_view::npos ? std::string_view() : opening;
  }

  // Deadlines whose parts stand in cells of their own: a label cell with its
  // date in the next ("제출기한" / "2026. 7. 3.(금)"), a date cell with its time
  // and "까지" in the next ("2025.3.3.(월)~3.7.(금)" / "17시까지"), a date cell
  // ending in "까지" after the cell that says what is due.
  void read_cells(std::size_t i, const std::vector<DateAt>& dates) {
    std::string_view line = lines_[i];
    if (line.size() > 120) return;
    if (dates.empty()) {
      label_cell(i);
      time_cell(i);
      return;
    }
    if (dates.front().begin != 0) return;
    std::optional<DateAt> end = range_end(line, dates.front());
    const DateAt& last = end ? *end : dates.front();
    if (trim_view(line.substr(last.end)) != "까지") return;
    std::size_t r = lines_.previous_filled(i, 2);
    if (r == NONE) return;
    std::optional<std::string> label = row_label(lines_[r]);
    if (label) add(last, true, *label, false, joined_source(lines_[r], line));
  }

  std::optional<std::string> row_label(std::string_view cell) const {
    if (cell.size() > 60 || find_dates(cell).size() > 0) return std::nullopt;
    if (std::optional<Named> n = period_name(cell)) {
      if (!n->deadline) return std::nullopt;
      return n->label;
    }
    std::string_view t = without_item_mark(cell);
    if (common::count_code_points(t) > MAX_LABEL_CHARS || first_due_word(t).empty()) return std::nullopt;
    return std::string(t);
  }

  void label_cell(std::size_t i) {
    std::string_view line = lines_[i];
    if (common::count_code_points(line) > 30) return;
    std::optional<Named> named = period_name(line);
    if (!named || !named->deadline) return;
    std::size_t j = lines_.next_filled(i, 2);
    if (j == NONE) return;
    std::string_view value = lines_[j];
    std::vector<DateAt> dates = find_dates(value.substr(0, std::min<std::size_t>(value.size(), 200)));
    if (dates.empty() || trim_view(value.substr(0, dates.front().begin)).size() > 1) return;
    std::optional<DateAt> end = range_end(value, dates.front());
    const DateAt& last = end ? *end : dates.front();
    bool marked = trim_view(value.substr(last.end)).starts_with("까지");
    add(last, marked, named->label, named->labelled, joined_source(line, value));
  }

  void time_cell(std::size_t i) {
    static const Regex time_until(
        R"(^((?:(?:오전|오후)\s*)?[0-9]{1,2}\s*(?::\s*[0-9]{2}|시(?:\s*[0-9]{1,2}\s*분)?))?\s*까지$)");
    std::string_view line = lines_[i];
    RegexMatch m;
    if (line.size() > 40 || !time_until.match_start(line, m)) return;
    std::size_t p = lines_.previous_filled(i, 2);
    if (p == NONE || lines_[p].size() > 120) return;
    std::string_view cell = lines_[p];
    std::vector<DateAt> dates = find_dates(cell);
    if (dates.empty() || dates.front().begin != 0) return;
    std::optional<DateAt> end = range_end(cell, dates.front());
    DateAt last = end ? *end : dates.front();
    if (last.end != cell.size()) return;
    std::size_t r = lines_.previous_filled(p, 2);
    if (r == NONE) return;
    std::optional<std::string> label = row_label(lines_[r]);
    if (!label) return;
    if (m.has(1)) last.time = m.group(1);
    add(last, true, *label, false, joined_source(cell, line));
  }

  // The year of `d`, completed from the document's date; -1 when it is no date to place.
  int year_of(const DateAt& d) const {
    int year = d.year;
    if (year == 0 && date_.year != 0) {
      year = date_.year;
      // A deadline well before the document's own date falls in the next year.
      if (date_.month != 0 && d.month * 31 + d.day < date_.month * 31 + date_.day - 31) ++year;
    }
    if (year != 0 && (year < 1990 || year > 2100)) return -1;
    return valid_date(year, d.month, d.day) ? year : -1;
  }

  // True iff a deadline on the day and time of `d` is already kept.
  bool seen(const DateAt& d) const {
    int year = year_of(d);
    return year < 0 || seen_.count({year, d.month, d.day, std::string(d.time)}) > 0;
  }

  void add(const DateAt& d, bool marked, std::string label, bool labelled, std::string_view source) {
    if (found_.size() >= MAX_DEADLINES || seen(d)) return;
    const int year = year_of(d);
    seen_.insert({year, d.month, d.day, std::string(d.time)});
    std::string date = official_date(year, d.month, d.day);
    date += d.weekday;
    if (!d.time.empty()) {
      date += ' ';
      date += d.time;
    }
    if (marked) date += "까지";
    found_.push_back(Deadline{std::move(label), std::move(date), source_text(trim_view(source)), labelled});
  }

  const Lines& lines_;
  DocumentDate date_;
  std::string_view current_line_;  // the line being read whole, for a sentence a PDF wrapped at its end
  std::string_view next_line_;     // the line after it
  std::vector<Deadline> found_;
  std::set<std::tuple<int, int, int, std::string>> seen_;
};

}  // namespace

std::vector<Deadline> read_deadlines(const Lines& lines, const std::vector<std::size_t>& skip, DocumentDate date) {
  std::vector<std::size_t> skipped = skip;
  std::sort(skipped.begin(), skipped.end());
  Reader reader(lines, date);
  for (std::size_t i = 0; i < lines.size() && !reader.full(); ++i) {
    if (lines[i].empty() || std::binary_search(skipped.begin(), skipped.end(), i)) continue;
    reader.read_line(i);
  }
  return reader.take();
}

}  // namespace dashboard::fields
