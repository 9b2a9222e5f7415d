// The reader of a 공문 on any bytes. It never throws or crashes; everything it
// gives is valid UTF-8; every line and source it keeps stands in the input (the
// input with bad bytes replaced, as the reader reads it), whole or as a label's
// line and a value's line joined by a blank, after the same trimming; every
// value's letters stand in the input in the same order; each deadline's date is
// in the calendar's form; and no list or text grows past its cap.
#include <cstdint>
#include <string>
#include <unordered_set>

#include "common/regex.hpp"
#include "common/utf8.hpp"
#include "fields/gongmun.hpp"
#include "fields/text_lines.hpp"
#include "fuzz_support.hpp"

namespace {

using namespace dashboard;
using namespace dashboard::fields;

struct Input {
  std::string text;  // as the reader reads it
  std::string compacted;
  std::vector<std::string_view> lines;
  std::unordered_set<std::string_view> line_set;

  explicit Input(std::string_view raw) : text(common::make_valid_utf8(raw)), compacted(compact(text)) {
    Lines split(std::string_view{text});
    for (std::size_t i = 0; i < split.size(); ++i) {
      lines.push_back(split[i]);
      line_set.insert(split[i]);
    }
  }

  bool inside_a_line(std::string_view piece) const {
    for (std::string_view line : lines) {
      if (line.find(piece) != std::string_view::npos) return true;
    }
    return false;
  }

  // A piece of one line, or a whole line, a blank and a piece of another.
  bool stands_in(std::string_view kept) const {
    if (inside_a_line(kept)) return true;
    for (std::size_t at = kept.find(' '); at != std::string_view::npos; at = kept.find(' ', at + 1)) {
      if (line_set.count(kept.substr(0, at)) && inside_a_line(kept.substr(at + 1))) return true;
    }
    return false;
  }
};

void check_found(const Input& in, const std::optional<Found>& f, const char* what) {
  if (!f) return;
  fuzz::check(common::is_valid_utf8(f->value) && common::is_valid_utf8(f->line), what, f->value);
  fuzz::check(!f->value.empty(), "an empty value", what);
  fuzz::check(common::count_code_points(f->value) <= MAX_VALUE_CHARS, "a value past its cap", f->value);
  fuzz::check(common::count_code_points(f->line) <= MAX_SOURCE_CHARS, "a line past its cap", f->line);
  fuzz::check(in.stands_in(f->line), "a value's line that is not in the input", f->line);
  fuzz::check(in.compacted.find(compact(f->value)) != std::string::npos, "a value that is not in the input", f->value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view raw = fuzz::as_text(data, size);
  Reading r;
  try {
    r = read_gongmun(raw);
  } catch (const std::exception& e) {
    fuzz::fail("the reader threw", e.what());
  }
  const Input in(raw);
  check_found(in, r.document_number, "document_number");
  check_found(in, r.receipt_date, "receipt_date");
  check_found(in, r.enforcement_date, "enforcement_date");
  check_found(in, r.organization, "organization");
  check_found(in, r.target, "target");
  check_found(in, r.title, "title");

  static const common::Regex calendar_form(
      R"(^(?:[0-9]{4}\. [0-9]{1,2}\. [0-9]{1,2}\.|[0-9]{1,2}월 [0-9]{1,2}일)(?:[(（][^)）]*[)）])?(?: \S.*?)?(?:까지)?$)");
  fuzz::check(r.deadlines.size() <= 20, "too many deadlines");
  for (const Deadline& d : r.deadlines) {
    fuzz::check(common::is_valid_utf8(d.label) && common::is_valid_utf8(d.date) && common::is_valid_utf8(d.source),
                "a deadline that is not valid UTF-8", d.source);
    fuzz::check(!d.label.empty() && common::count_code_points(d.label) <= 20, "a deadline's label", d.label);
    fuzz::check(calendar_form.full_match(d.date) && d.date.size() < 80, "a deadline's date out of form", d.date);
    fuzz::check(common::count_code_points(d.source) <= MAX_SOURCE_CHARS, "a source past its cap", d.source);
    fuzz::check(in.stands_in(d.source), "a deadline's source that is not in the input", d.source);
  }
  fuzz::check(r.attachments.size() <= 30, "too many attachments");
  for (const std::string& name : r.attachments) {
    fuzz::check(common::is_valid_utf8(name) && !name.empty() && common::count_code_points(name) <= 200,
                "an attachment's name", name);
    fuzz::check(in.compacted.find(compact(name)) != std::string::npos, "an attachment not in the input", name);
  }
  std::string json = common::json_text(reading_json(r), common::JsonChars::as_is);
  fuzz::check(common::is_valid_utf8(json), "the reading's JSON is not valid UTF-8", json);
  return 0;
}
