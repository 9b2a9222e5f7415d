// The readers of the analysis fields and what is built on them. Input: pieces
// split at the byte 0x1E, taken in pairs as a row's fields_json and file name
// (up to four rows); the other values of the rows and the annotations are
// chosen by a hash of the input, most of them carrying the canary.
// On the raw fields: fields_of gives an object with keys or nothing, the two
// normalizers give trimmed texts. On the sets built from the rows (some with
// the user's deadline corrections): every card and the calendar panel are valid
// UTF-8 and never show the canary raw, and the embedded schedule JSON can never
// close its script element.
#include <cstdint>
#include <string>
#include <vector>

#include "common/clock.hpp"
#include "common/json_text.hpp"
#include "fuzz_support.hpp"
#include "render/calendar.hpp"
#include "render/card_markup.hpp"
#include "render/doc_sets.hpp"

namespace {

using namespace dashboard;
using common::Json;

constexpr char PIECE_SEPARATOR = '\x1e';
constexpr std::size_t MAX_ROWS = 4;
constexpr int MAX_CANARY_DEPTH = 64;

std::vector<std::string_view> pieces_of(std::string_view input) {
  std::vector<std::string_view> pieces;
  for (;;) {
    std::size_t at = input.find(PIECE_SEPARATOR);
    pieces.push_back(input.substr(0, at));
    if (at == std::string_view::npos) return pieces;
    input.remove_prefix(at + 1);
  }
}

std::uint64_t hash_of(std::string_view input) {
  std::uint64_t h = 1469598103934665603ull;
  for (char c : input) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  return h;
}

// Choices drawn from the hash, one bit at a time.
class Choices {
 public:
  explicit Choices(std::uint64_t seed) : state_(seed | 1) {}
  bool next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return state_ & 1;
  }
  std::size_t below(std::size_t n) {
    next();
    return static_cast<std::size_t>(state_ >> 11) % n;
  }

 private:
  std::uint64_t state_;
};

void with_canaries(Json& value, Choices& choose, int depth) {
  if (depth > MAX_CANARY_DEPTH) return;
  if (value.is_string()) {
    if (choose.below(3) == 0) return;  // some texts stay exact ("미상", a date)
    std::string& s = value.get_ref<std::string&>();
    s = fuzz::with_canary(s, choose.below(s.size() + 1));
  } else if (value.is_array() || value.is_object()) {
    for (Json& element : value) with_canaries(element, choose, depth + 1);
  }
}

bool trimmed(const std::string& s) { return common::trim(s) == s; }

void check_raw_fields(const store::DocumentRow& row) {
  std::optional<Json> fields = render::fields_of(row);
  if (fields) fuzz::check(fields->is_object() && !fields->empty(), "fields_of gave no object with keys");
  const Json none = Json::object();
  const Json& f = fields ? *fields : none;
  for (const render::Deadline& d : render::normalize_deadlines(f)) {
    fuzz::check(trimmed(d.label) && trimmed(d.date), "a deadline is not trimmed", d.label + " / " + d.date);
  }
  for (const auto& [key, value] : f.items()) {
    render::is_given(value);
    render::given_text(f, key);
    for (const std::string& item : render::normalize_action_list(value)) {
      fuzz::check(!item.empty() && trimmed(item), "an action item is empty or not trimmed", item);
    }
  }
}

store::DocumentRow row_from(std::string_view fields_json, std::string_view filename, std::size_t k, Choices& choose) {
  static const char* const STATUSES[] = {"ok",      "blocked",  "ai_failed", "extract_failed",
                                         "no_text", "disabled", "analyzing"};
  store::DocumentRow row;
  row.id = static_cast<long long>(k + 1);
  row.filename = choose.next() ? fuzz::with_canary(filename, filename.size()) : std::string(filename);
  std::string time = "2026-09-0" + std::to_string(9 - k) + "T10:00:00";
  row.processed_at = choose.next() ? time : fuzz::with_canary(time, choose.below(time.size() + 1));
  row.status = choose.next() ? STATUSES[choose.below(7)] : fuzz::with_canary("odd", choose.below(4));
  if (choose.next()) row.summary = choose.next() ? fuzz::with_canary("요약", 3) : std::string();
  if (choose.next()) row.detail = fuzz::with_canary("제목 안내\n본문\n둘째 줄", choose.below(17));
  if (choose.next()) row.backup_path = fuzz::with_canary("/nonexistent/papyrn-fuzz/a.hwp", choose.below(30));
  if (choose.next()) row.converted_path = fuzz::with_canary("/nonexistent/papyrn-fuzz/a.md", choose.below(29));
  row.fields_json = std::string(fields_json);
  check_raw_fields(row);
  if (auto parsed = common::parse_json(fields_json); parsed && parsed->is_object()) {
    with_canaries(*parsed, choose, 0);
    row.fields_json = common::json_text(*parsed, common::JsonChars::as_is);
  }
  return row;
}

std::string marked(Choices& choose, std::string_view exact, std::string_view text) {
  return choose.next() ? std::string(exact) : fuzz::with_canary(text, choose.below(text.size() + 1));
}

void check_set(const render::DocSet& set) {
  fuzz::check(!set.members.empty() && set.primary < set.members.size(), "a set without its primary member");
  fuzz::check(set.attachments.size() + 1 == set.members.size(), "attachments are not the other members");
  fuzz::check(set.doctype == "official" || set.doctype == "other", "doctype neither official nor other");
  std::string card = render::render_card(set, common::Date{2026, 9, 5});
  fuzz::check(common::is_valid_utf8(card), "a card is not valid UTF-8", card);
  fuzz::check_no_raw_canary(card, "a value reached the card unescaped");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input = fuzz::as_text(data, size);
  Choices choose(hash_of(input));
  std::vector<std::string_view> pieces = pieces_of(input);

  std::vector<store::DocumentRow> rows;
  for (std::size_t k = 0; k < MAX_ROWS && 2 * k < pieces.size(); ++k) {
    std::string_view name = 2 * k + 1 < pieces.size() ? pieces[2 * k + 1] : std::string_view();
    rows.push_back(row_from(pieces[2 * k], name, k, choose));
  }

  store::OrderedMap<store::GroupLink> links;
  if (rows.size() > 1 && choose.next()) {
    links.emplace_back(rows[1].filename, store::GroupLink{marked(choose, rows[0].filename, "묶음"),
                                                          marked(choose, "본문", "첨부")});
  }
  // The keys the rows fall under, so that annotations can be put on them.
  std::vector<std::string> keys;
  for (const render::DocSet& set : render::build_doc_sets(rows, links, {}, {}, {})) keys.push_back(set.key);
  store::OrderedMap<std::string> statuses, assignments;
  std::vector<store::MemoRow> memos;
  render::DeadlineCorrections corrections;
  for (const std::string& key : keys) {
    if (choose.next()) {
      std::vector<store::CardDeadline> corrected;
      for (std::size_t n = choose.below(3); n > 0; --n) {
        corrected.push_back({marked(choose, "", "회신"), marked(choose, "9월 5일", "2026. 9. 5.(금) 17:00까지")});
      }
      corrections.emplace_back(key, std::move(corrected));
    }
    if (choose.next()) statuses.emplace_back(key, marked(choose, choose.next() ? "done" : "hold", "done"));
    if (choose.next()) assignments.emplace_back(key, marked(choose, choose.next() ? "mine" : "fyi", "fyi"));
    for (std::size_t n = choose.below(3); n > 0; --n) {
      memos.push_back({{"timestamp", marked(choose, "2026-09-05T14:03:11", "2026-09-05T14:03:11")},
                       {"doc_key", key},
                       {"text", fuzz::with_canary("메모", choose.below(7))}});
    }
  }

  std::vector<render::DocSet> sets =
      render::build_doc_sets(rows, links, statuses, assignments, render::group_memos(std::move(memos)), corrections);
  const common::Date today{2026, 9, 1};
  std::vector<render::ScheduleItem> items;
  for (const render::DocSet& set : sets) {
    check_set(set);
    render::append_schedule_items(items, set, today);
  }

  common::Date view = today;
  for (const render::ScheduleItem& item : items) {
    // A dated item's month, so its day shows in the grid; the grid of the
    // first and last months would leave the years the calendar covers.
    if (!item.date) continue;
    int year = std::stoi(item.date->substr(0, 4));
    if (year > 1 && year < 9999) view = {year, std::stoi(item.date->substr(5, 2)), 1};
  }
  std::string panel = render::render_calendar_panel(items, view.year, view.month, today);
  fuzz::check(common::is_valid_utf8(panel), "the calendar panel is not valid UTF-8", panel);
  fuzz::check_no_raw_canary(panel, "a value reached the calendar panel unescaped");
  std::string embedded = common::script_safe(common::json_text(render::schedule_items_json(items), common::JsonChars::as_is));
  fuzz::check(embedded.find("</") == std::string::npos, "the schedule JSON can close its script element", embedded);
  return 0;
}
