// The reader's order: the parts first (layout), then the registration cells,
// the 두문's cells, the sender and the title, the kind they add up to, and last
// the deadlines, whose left-out years come from the document's own date.
#include "fields/gongmun.hpp"

#include "common/regex.hpp"
#include "common/utf8.hpp"
#include "fields/attachments.hpp"
#include "fields/dates.hpp"
#include "fields/deadlines.hpp"
#include "fields/document_numbers.hpp"
#include "fields/kind.hpp"
#include "fields/layout.hpp"
#include "fields/press_head.hpp"
#include "fields/recipient.hpp"
#include "fields/sender.hpp"
#include "fields/stamps.hpp"
#include "fields/text_lines.hpp"
#include "fields/title.hpp"

namespace dashboard::fields {
namespace {

// A 공고·고시 number stands on one of the first lines.
constexpr std::size_t NOTICE_LINES = 3;

std::size_t notice_line(const Lines& lines) {
  const std::size_t top = std::min(lines.size(), lines.nth_filled(NOTICE_LINES));
  for (std::size_t i = 0; i < top; ++i) {
    if (!lines[i].empty() && notice_number(lines[i])) return i;
  }
  return NONE;
}

template <class... Rest>
std::optional<Found> first_of(std::optional<Found> a, Rest... rest) {
  if (a) return a;
  if constexpr (sizeof...(rest) > 0) {
    return first_of(std::move(rest)...);
  } else {
    return std::nullopt;
  }
}

std::optional<Found> unlabelled(std::optional<Found> f) {
  if (f) f->labelled = false;
  return f;
}

bool usable_year(int year) { return year >= 1990 && year <= 2100; }

// The date a deadline's year is completed from: the document's own date, else
// its closing date line, else a year its title states ("2026학년도", "2025년").
DocumentDate document_date(const Reading& r, const Lines& lines, const Layout& layout) {
  for (const std::optional<Found>* f : {&r.enforcement_date, &r.receipt_date}) {
    if (!*f) continue;
    if (std::optional<DateAt> d = date_line((*f)->value); d && usable_year(d->year)) return {d->year, d->month, d->day};
  }
  if (layout.closing_date != NONE) {
    if (std::optional<DateAt> d = date_line(lines[layout.closing_date]); d && usable_year(d->year)) {
      return {d->year, d->month, d->day};
    }
  }
  if (r.title) {
    static const common::Regex year(R"((?<![0-9])(20[0-9]{2})\s*(?:학년도|년|회계연도|\.\s*[0-9]))");
    common::RegexMatch m;
    if (year.search(r.title->value, m)) return {std::stoi(std::string(m.group(1))), 0, 0};
  }
  return {};
}

// The lines whose dates are never deadlines: the title's, and a 보도자료's head.
std::vector<std::size_t> lines_not_read(const Reading& r, const Lines& lines, const Layout& layout) {
  std::vector<std::size_t> skip = press_head_lines(lines, layout);
  if (r.title && !r.title->value.empty()) {
    const std::string_view title = r.title->value;
    // The title's own line, its label's ("제목 …") and its brackets' ("「 … 」").
    for (std::size_t i = 0; i < lines.size(); ++i) {
      std::string_view line = lines[i];
      if (line.size() < title.size() || line.size() > title.size() + 40) continue;
      if (line.starts_with(title) || line.ends_with(title) || line.substr(0, line.size() - 3).ends_with(title) ||
          line.substr(std::min<std::size_t>(line.size(), 3)).starts_with(title)) {
        skip.push_back(i);
      }
    }
  }
  return skip;
}

}  // namespace

std::string_view kind_name(Kind kind) {
  switch (kind) {
    case Kind::gongmun: return "공문";
    case Kind::press_release: return "보도자료";
    case Kind::home_letter: return "가정통신문";
    case Kind::form: return "서식";
    case Kind::other: break;
  }
  return "기타";
}

Reading read_gongmun(std::string_view text) {
  std::string repaired;
  if (!common::is_valid_utf8(text)) {
    repaired = common::make_valid_utf8(text);
    text = repaired;
  }
  const Lines lines(text);
  const Layout layout = find_layout(lines);
  const Stamps stamps = read_stamps(lines, layout);
  const std::size_t notice = notice_line(lines);

  Reading r;
  r.target = read_recipient(lines, layout);
  std::optional<Found> notice_found;
  if (notice != NONE) notice_found = Found{std::string(*notice_number(lines[notice])), source_text(lines[notice]), false};
  r.document_number = first_of(stamps.enforcement.number, stamps.receipt.number, stamps.number_cell, notice_found);
  r.receipt_date = stamps.receipt.date;
  std::optional<Found> closing_date;
  if (layout.closing_date != NONE) {
    std::string_view line = lines[layout.closing_date];
    closing_date = Found{std::string(line), source_text(line), false};
  }
  r.enforcement_date = first_of(stamps.enforcement.date, stamps.enforcement_day, unlabelled(stamps.approval_date),
                                release_date(lines, layout), closing_date);
  const Sender sender = read_sender(lines, layout, is_internal(r.target));
  r.organization = sender.found;
  r.title = read_title(lines, layout, notice);

  KindSigns signs;
  signs.registered = stamps.enforcement.number || stamps.enforcement.date || stamps.receipt.number ||
                     stamps.number_cell.has_value();
  signs.sender_name = sender.sender_name;
  // A 가정통신문's number makes no 공문 of it.
  signs.notice_number = notice_found && !notice_found->value.starts_with("가정");
  r.kind = read_kind(lines, layout, signs);

  r.deadlines = read_deadlines(lines, lines_not_read(r, lines, layout), document_date(r, lines, layout));
  r.attachments = read_attachments(lines, layout);
  for (std::optional<Found>* f : {&r.document_number, &r.receipt_date, &r.enforcement_date, &r.organization, &r.target,
                                  &r.title}) {
    if (*f && common::count_code_points((*f)->value) > MAX_VALUE_CHARS) f->reset();
  }
  return r;
}

}  // namespace dashboard::fields
