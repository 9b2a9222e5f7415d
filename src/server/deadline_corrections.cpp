// Deadline corrections: rows the user left blank are dropped, the rest must
// each have a date, and counts and lengths stay within what a card can show.
#include "server/deadline_corrections.hpp"

#include <vector>

#include "common/utf8.hpp"
#include "store/annotations.hpp"

namespace dashboard::server {
namespace {

// A null `error` leaves the field out, so the page gets a bare "ok".
std::string reply(bool ok, const char* error = nullptr) {
  common::Json out = common::Json::object();
  out["ok"] = ok;
  if (error) out["error"] = error;
  return common::json_text(out, common::JsonChars::ascii_only);
}

// `deadlines` counts only while `error` is null: after a refusal it may still hold the rows
// accepted before the bad one. `error` points to string literals, so nothing has to free it.
struct Checked {
  std::vector<store::CardDeadline> deadlines;
  const char* error = nullptr;
};

// Stops at the first row that breaks a rule; accepted rows keep the order they were sent in.
Checked check_deadlines(const common::Json& payload) {
  Checked checked;
  auto list = payload.find("deadlines");
  if (list == payload.end() || !list->is_array()) {
    checked.error = "고칠 기한 목록이 없습니다.";
    return checked;
  }
  for (const common::Json& element : *list) {
    if (!element.is_object()) {
      checked.error = "기한 목록을 읽을 수 없습니다.";
      return checked;
    }
    // Trimmed before the checks, so a row of mere spaces counts as blank and outer spaces do not
    // use up the length limit.
    std::string label = common::trim(common::json_as_text(element, "label"));
    std::string date = common::trim(common::json_as_text(element, "date"));
    if (label.empty() && date.empty()) continue;  // a row the user added and left blank
    if (date.empty()) {
      checked.error = "날짜가 비어 있는 기한이 있습니다. 날짜를 적거나 그 줄을 지워 주세요.";
    } else if (common::count_code_points(label) > MAX_DEADLINE_LABEL_CHARS) {
      // Counted in code points, not bytes: 100 Hangul syllables take 300 bytes in UTF-8 and still
      // pass.
      checked.error = "기한 이름은 100자까지 적을 수 있습니다.";
    } else if (common::count_code_points(date) > MAX_DEADLINE_DATE_CHARS) {
      checked.error = "날짜는 100자까지 적을 수 있습니다.";
    } else if (checked.deadlines.size() == MAX_CORRECTED_DEADLINES) {
      // Blank rows were skipped above and do not count: 20 filled rows and 5 blank ones pass, a
      // 21st filled one is refused.
      checked.error = "기한은 20개까지 적을 수 있습니다.";
    }
    if (checked.error) return checked;
    checked.deadlines.push_back(store::CardDeadline{std::move(label), std::move(date)});
  }
  return checked;
}

}  // namespace

std::string card_deadlines_reply(const common::Settings& settings, const common::Json& payload) {
  std::string key = common::trim(common::json_as_text(payload, "doc_key"));
  if (key.empty()) return reply(false);
  // Looked at before the list, so deadlines sent along with a reset are ignored.
  if (auto reset = payload.find("reset"); reset != payload.end() && *reset == true) {
    store::remove_card_deadlines(settings, key);
    return reply(true);
  }
  Checked checked = check_deadlines(payload);
  if (checked.error) return reply(false, checked.error);
  store::set_card_deadlines(settings, key, checked.deadlines);
  return reply(true);
}

}  // namespace dashboard::server
