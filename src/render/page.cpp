// Page assembly: the frame, the stats tiles, the two tab rows, the toolbar, the
// empty state and the embedded data, in document order. Every text value is
// escaped where it is placed; the stylesheet and script go in unchanged.
#include "render/page.hpp"

#include <map>
#include <string_view>
#include <vector>

#include "assets/assets.hpp"
#include "common/html.hpp"
#include "common/json_text.hpp"
#include "common/utf8.hpp"
#include "render/calendar.hpp"
#include "render/card_markup.hpp"
#include "render/chat_panel.hpp"
#include "render/doc_sets.hpp"
#include "render/unread_files.hpp"
#include "store/annotations.hpp"
#include "store/document_store.hpp"

namespace dashboard::render {
namespace {

using common::append_escaped;

// The page shows the sets of the newest this many rows.
constexpr int PAGE_ROWS = 300;

long long count_of(const std::map<std::string, long long>& counts, const std::string& key) {
  auto it = counts.find(key);
  return it == counts.end() ? 0 : it->second;
}

void render_stats(std::string& out, const std::map<std::string, long long>& counts) {
  static const std::pair<const char*, const char*> TILES[] = {
      {"total", "전체"}, {"ok", "요약 완료"}, {"blocked", "개인정보 차단"}, {"ai_failed", "AI 실패"}};
  out += "<div class=\"stats\">";
  for (const auto& [key, label] : TILES) {
    out += "<div class=\"stat\"><div class=\"n\">";
    out += std::to_string(count_of(counts, key));
    out += "</div><div class=\"l\">";
    append_escaped(out, label);
    out += "</div></div>";
  }
  out += "</div>\n";
  // Documents recorded before an AI was at hand are summarised one by one in
  // the background; until then their cards show what the rules read.
  if (long long analyzing = count_of(counts, "analyzing"); analyzing > 0) {
    out += "<p class=\"analysis-backlog\">이전 문서 " + std::to_string(analyzing) + "건 요약 중</p>\n";
  }
}

void render_tabs(std::string& out, const SetCounters& c) {
  out += "<div class=\"type-tabs\">";
  out += "<button class=\"type-tab active\" data-type=\"all\" onclick=\"setType('all', this)\">전체 (" +
         std::to_string(c.official + c.other) + ")</button>";
  out += "<button class=\"type-tab\" data-type=\"official\" onclick=\"setType('official', this)\">공문 (" +
         std::to_string(c.official) + ")</button>";
  out += "<button class=\"type-tab\" data-type=\"other\" onclick=\"setType('other', this)\">기타 자료 (" +
         std::to_string(c.other) + ")</button>";
  out += "</div>\n";
  out += "<div class=\"type-tabs\">";
  out += "<button class=\"type-tab assignment-tab active\" data-assignment=\"all\" "
         "onclick=\"setAssignmentFilter('all', this)\">전체</button>";
  out += "<button class=\"type-tab assignment-tab\" data-assignment=\"mine\" "
         "onclick=\"setAssignmentFilter('mine', this)\">내 업무 (" + std::to_string(c.mine) + ")</button>";
  out += "<button class=\"type-tab assignment-tab\" data-assignment=\"fyi\" "
         "onclick=\"setAssignmentFilter('fyi', this)\">공람 (" + std::to_string(c.fyi) + ")</button>";
  out += "</div>\n";
}

void render_toolbar(std::string& out) {
  out +=
      "<div class=\"toolbar\">"
      "<input id=\"search\" type=\"text\" autocomplete=\"off\" placeholder=\"파일명 또는 요약 내용으로 검색...\" oninput=\"filterCards()\">"
      "<select id=\"sortField\" onchange=\"sortCards()\">"
      "<option value=\"processed\">처리일시</option>"
      "<option value=\"receipt\">수신날짜</option>"
      "</select>"
      "<button id=\"sortDir\" class=\"refresh\" onclick=\"toggleSortDir()\">내림차순 ▼</button>"
      "<button class=\"refresh\" onclick=\"location.reload()\">새로고침</button>"
      "</div>\n";
}

// The fingerprint and the revision are what the page's poll compares with:
// both come from the read that gave the rows, so the page is announced as
// stale by the first change after them, and not by one it already shows.
void render_embedded_data(std::string& out, const common::Json& schedule_items, const ViewMonth& vm,
                          const std::string& fingerprint, long long revision) {
  out += "<script id=\"scheduleData\" type=\"application/json\">";
  out += common::script_safe(common::json_text(schedule_items, common::JsonChars::as_is));
  out += "</script>\n<script>var calYear=" + std::to_string(vm.year) + "; var calMonth=" + std::to_string(vm.month) +
         ";var initialStatusFingerprint=" + common::script_safe(common::json_string(fingerprint)) +
         ";var initialRevision=" + std::to_string(revision) + ";</script>\n";
}

// Room for the cards: each member's texts once for the search attribute, the
// texts the card shows once more, and the markup around them. Escaping and
// lower-casing rarely add much; a page that outgrows the room only costs one
// reallocation.
std::size_t estimated_cards_size(const std::vector<DocSet>& sets) {
  std::size_t size = 0;
  auto length = [](const std::optional<std::string>& text) { return text ? text->size() : 0; };
  for (const DocSet& set : sets) {
    size += 3072;
    for (const SetMember& m : set.members) {
      const store::DocumentRow& row = m.row;
      size += 3 * row.filename.size() + 2 * length(row.summary) + length(row.detail) + 2 * length(row.fields_json) +
              2 * (length(row.backup_path) + length(row.converted_path)) + 512;
    }
    const store::DocumentRow& primary = primary_of(set).row;
    if (primary.backup_path.value_or("").empty()) size += length(primary.detail);  // shown in full
    for (const store::MemoRow& memo : set.memos) {
      for (const auto& [key, value] : memo) size += value.size() + 64;
    }
  }
  return size + size / 16;
}

// The sets of the rows with the annotation files' marks, memos, links and
// corrections. The memo, status and assignment files are read also when there
// are no rows, so that a file that cannot be read fails every page alike.
std::vector<DocSet> sets_of(const common::Settings& settings, std::vector<store::DocumentRow> rows) {
  std::vector<store::MemoRow> memos = store::read_feedback(settings);
  store::OrderedMap<std::string> statuses = store::read_card_status(settings);
  store::OrderedMap<std::string> assignments = store::read_card_assignment(settings);
  if (rows.empty()) return {};
  store::OrderedMap<store::GroupLink> links = store::read_group_links(settings);
  DeadlineCorrections corrections = store::read_card_deadlines(settings);
  return build_doc_sets(std::move(rows), links, statuses, assignments, group_memos(std::move(memos)), corrections);
}

}  // namespace

ViewMonth resolve_view_month(const std::optional<std::string>& view_month, const common::Date& today) {
  ViewMonth fallback{today.year, today.month};
  if (!view_month) return fallback;
  std::size_t dash = view_month->find('-');
  if (dash == std::string::npos) return fallback;
  auto year = common::parse_decimal_int(std::string_view(*view_month).substr(0, dash));
  auto month = common::parse_decimal_int(std::string_view(*view_month).substr(dash + 1));
  if (!year || !month || *month < 1 || *month > 12 || *year < 1 || *year > 9999) return fallback;
  // The grid of whole weeks around January of year 1 or December of year 9999
  // would hold days outside the calendar's years.
  if ((*year == 1 && *month == 1) || (*year == 9999 && *month == 12)) return fallback;
  return ViewMonth{static_cast<int>(*year), static_cast<int>(*month)};
}

std::string render_page(const common::Settings& settings, const std::string& page_token,
                        const std::optional<std::string>& view_month) {
  const common::Date today = common::today_local();
  ViewMonth vm = resolve_view_month(view_month, today);
  // One read for the rows, the tiles and the fingerprint, so the three agree:
  // a row the document watcher adds meanwhile is in all of them or in none.
  store::PageRows page_rows = store::read_page_rows(settings.DB_PATH, PAGE_ROWS);
  std::vector<store::DocumentRow> rows = std::move(page_rows.rows);
  const std::map<std::string, long long>& counts = page_rows.counts;

  SetCounters counters;
  CardKeySet card_keys;
  std::vector<DocSet> sets = sets_of(settings, std::move(rows));
  for (const DocSet& set : sets) {
    card_keys.insert(set.key);
    count_set(counters, set);
  }
  const std::vector<ScheduleItem> items = schedule_items(sets, today);

  // Nothing on the page depends on the export, so a file that cannot be written
  // (held open by a spreadsheet program, say) must not cost the user the page.
  try {
    store::write_schedule_csv(settings, schedule_export_rows(items));
  } catch (const std::exception&) {
  }

  std::string side_panel = render_calendar_panel(items, vm.year, vm.month, today);
  render_embedded_data(side_panel, schedule_items_json(items), vm, page_rows.fingerprint, page_rows.revision);

  std::string chat_panel = render_chat_panel(settings.chat, page_token, card_keys);

  // The cards are written last, straight into the page, and each set is let go
  // once its card stands: the page is the one copy of the document texts that
  // grows while the rows shrink.
  std::string out;
  out.reserve(assets::PAGE_CSS.size() + assets::PAGE_JS.size() + side_panel.size() + chat_panel.size() +
              estimated_cards_size(sets) + 8192);
  out +=
      "<!doctype html>\n<html lang=\"ko\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<title>공문 처리 대시보드</title>\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<style>";
  out += assets::PAGE_CSS;
  out += "</style>\n</head>\n<body>\n<div class=\"layout\">\n<aside class=\"side-panel\">\n";
  out += side_panel;
  out += "</aside>\n<div class=\"wrap\">\n<header>\n<h1>공문 처리 대시보드</h1>\n"
         "<p class=\"sub\">papyrn이 변환·요약한 문서 목록입니다. (이 컴퓨터에서만 보이는 로컬 페이지)</p>\n"
         "<p class=\"watcher-line\" id=\"watcherLine\" role=\"status\" hidden></p>\n"
         "</header>\n";
  render_stats(out, counts);
  render_unread_files(out, sets);
  render_tabs(out, counters);
  render_toolbar(out);
  out += "<div id=\"cardList\">\n";
  if (sets.empty()) {
    out += "<div class=\"empty\">아직 처리된 문서가 없습니다. 감시 폴더에 HWP 파일을 넣으면 여기 나타납니다.</div>";
  }
  for (std::size_t i = 0; i < sets.size(); ++i) {
    if (i > 0) out += '\n';
    append_card(out, sets[i], today);
    sets[i] = DocSet{};
  }
  out += "\n</div>\n</div>\n<aside class=\"side-panel chat-side\">\n";
  out += chat_panel;
  out += "</aside>\n</div>\n<script>";
  out += assets::PAGE_JS;
  out += "</script>\n</body>\n</html>\n";
  return out;
}

std::vector<DocSet> dashboard_sets(const common::Settings& settings) {
  return sets_of(settings, store::list_documents(settings.DB_PATH, PAGE_ROWS));
}

std::unordered_map<long long, std::string> card_keys_on_dashboard(const common::Settings& settings) {
  std::vector<store::DocumentName> rows = store::list_document_names(settings.DB_PATH, PAGE_ROWS);
  if (rows.empty()) return {};
  return group_keys_by_row(rows, store::read_group_links(settings));
}

}  // namespace dashboard::render
