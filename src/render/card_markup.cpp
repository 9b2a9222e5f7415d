// Card markup, in document order. Values are escaped at the point of insertion
// and made valid UTF-8 first, so bad bytes from the database or a file never
// reach the page; constant labels go in as they are.
#include "render/card_markup.hpp"

#include "common/html.hpp"
#include "common/regex.hpp"
#include "common/utf8.hpp"
#include "render/calendar.hpp"
#include "render/excerpt.hpp"

namespace dashboard::render {
namespace {

using common::Json;

// An lvalue for the "no path" case: render_attachments binds references and takes addresses, so
// both branches of its conditionals must name lasting strings, not temporaries.
const std::string EMPTY;

// True iff the column holds text; looks without copying it (a full text runs
// to many kilobytes).
bool has_text(const std::optional<std::string>& column) { return column && !column->empty(); }

// Escapes a value that came from outside.
void put(std::string& out, std::string_view text) { common::append_escaped_utf8(out, text); }

// Escapes `text` alone. `open` and `close` go in raw and must therefore be constant markup, never
// a stored value.
void put_element(std::string& out, std::string_view open, std::string_view text, std::string_view close) {
  out += open;
  put(out, text);
  out += close;
}

// Writes its own leading space and double quotes, so calls can follow one another inside an open
// tag. The name is not escaped and must be a constant.
void put_attribute(std::string& out, std::string_view name, std::string_view value) {
  out += ' ';
  out += name;
  out += "=\"";
  put(out, value);
  out += '"';
}

// The path sits in data-path, where the handler finds it through `this`, so backslashes and quotes
// in a file path need no script escaping. Returning the handler's result lets it cancel the jump
// to "#".
void append_open_link(std::string& out, std::string_view path, std::string_view label) {
  out += "<a href=\"#\" class=\"open-file-link\"";
  put_attribute(out, "data-path", path);
  out += " onclick=\"return openFile(event, this)\">";
  put(out, label);
  out += "</a>";
}

// The generic label stands alone; another one is put in parentheses, so "제출" becomes "기한(제출)".
std::string deadline_label(const Deadline& d) {
  return d.label == "기한" ? std::string("기한") : "기한(" + d.label + ")";
}

// Why the AI failed on the primary document, as the watcher recorded it: in the
// head, so a card says it without being opened. Only while the row is
// "ai_failed": once the document is analysed, an earlier reason says nothing.
void render_analysis_error(std::string& out, const SetMember& primary) {
  if (primary.row.status != "ai_failed" || !primary.fields) return;
  std::string reason = common::trim(given_text(*primary.fields, "analysis_error"));
  if (!reason.empty()) put_element(out, "<div class=\"analysis-error\">AI 요약 실패 이유: ", reason, "</div>");
}

// A document that could not be read or was withheld carries, in its summary,
// why and what to do. Without analysis fields the body shows that summary; a
// row that has fields (the file name's number) would hide it behind "미상"
// rows, so its head says it.
void render_status_note(std::string& out, const SetMember& primary) {
  const std::string& status = primary.row.status;
  if (!primary.fields || (status != "extract_failed" && status != "no_text" && status != "blocked")) return;
  std::string note = common::trim(primary.row.summary.value_or(""));
  if (!note.empty()) put_element(out, "<div class=\"analysis-error status-note\">", note, "</div>");
}

void render_head(std::string& out, const DocSet& set) {
  const SetMember& primary = primary_of(set);
  out += "<div class=\"top\" role=\"button\" tabindex=\"0\" aria-expanded=\"false\" onclick=\"toggleCard(this)\">"
         "<div><div class=\"fname\">";
  put(out, primary.row.filename);
  if (!set.attachments.empty()) {
    out += "<span class=\"bundle-badge\">+첨부 " + std::to_string(set.attachments.size()) + "</span>";
  }
  if (set.bundle && !set.has_body) out += "<span class=\"bundle-badge missing-body\">본문 누락</span>";
  if (set.assignment == "mine") out += "<span class=\"wf-badge wf-mine\">내 업무</span>";
  if (set.assignment == "fyi") out += "<span class=\"wf-badge wf-fyi\">공람</span>";
  if (set.workflow_status == "done") out += "<span class=\"wf-badge wf-done\">완료</span>";
  if (set.workflow_status == "hold") out += "<span class=\"wf-badge wf-hold\">보류</span>";
  out += "</div>";
  put_element(out, "<div class=\"meta\">", fmt_ts(set.latest_processed), "</div>");
  render_analysis_error(out, primary);
  render_status_note(out, primary);
  out += "</div>";
  StatusBadge badge = status_badge(primary.row.status);
  out += "<span class=\"badge ";
  put(out, badge.css_class);
  out += "\">";
  put(out, badge.label);
  out += "</span><span class=\"chevron\">▶</span></div>\n";
}

// The button that undoes a manual link: the page posts the file name it carries.
void append_unlink_button(std::string& out, std::string_view css, std::string_view filename) {
  out += "<button class=\"";
  out += css;
  out += "\"";
  put_attribute(out, "data-file", filename);
  out += " onclick=\"unlinkCard(this)\">연결 해제</button>";
}

// The button that opens the page's dialog for correcting the deadlines: it
// carries the deadlines the card shows, and whether they are a correction
// already (then the dialog offers to undo it).
void append_deadline_button(std::string& out, const DocSet& set) {
  std::string shown = "[";
  for (const Deadline& d : set.deadlines) {
    if (shown.size() > 1) shown += ", ";
    shown += "{\"label\": " + common::json_string(d.label, common::JsonChars::as_is) +
             ", \"date\": " + common::json_string(d.date, common::JsonChars::as_is) + "}";
  }
  shown += ']';
  // Single quotes, as for data-members: escaping turns both quote characters
  // into references, so the value cannot end early.
  out += "<button class=\"wf-btn wf-btn-deadlines\" data-deadlines='";
  put(out, shown);
  out += '\'';
  if (set.deadlines_corrected) out += " data-corrected=\"true\"";
  out += " onclick=\"editDeadlines(this)\">기한 고치기</button>";
}

void render_actions(std::string& out, const DocSet& set) {
  auto button = [&](std::string_view css, bool active, std::string_view onclick, std::string_view text) {
    out += "<button class=\"wf-btn ";
    out += css;
    if (active) out += " active";
    out += "\" onclick=\"";
    out += onclick;
    out += "\">";
    out += text;
    out += "</button>";
  };
  out += "<div class=\"wf-actions\">";
  button("wf-btn-mine", set.assignment == "mine", "setCardAssignment(this, 'mine')", "내 업무");
  button("wf-btn-fyi", set.assignment == "fyi", "setCardAssignment(this, 'fyi')", "공람");
  button("wf-btn-done", set.workflow_status == "done", "setCardStatus(this, 'done')", "완료");
  button("wf-btn-hold", set.workflow_status == "hold", "setCardStatus(this, 'hold')", "보류");
  append_deadline_button(out, set);
  if (!set.bundle) button("wf-btn-link", false, "linkCard(this)", "공문과 연결");
  const SetMember& primary = primary_of(set);
  if (primary.linked) append_unlink_button(out, "wf-btn wf-btn-unlink", primary.row.filename);
  button("wf-btn-delete", false, "deleteCard(this)", "삭제");
  out += "</div>\n";
}

void render_list(std::string& out, std::string_view css, const std::vector<std::string>& items) {
  // An empty list writes nothing, so callers need no test of their own and the page gets no empty
  // <ul>.
  if (items.empty()) return;
  out += "<ul class=\"";
  out += css;
  out += "\">";
  for (const auto& item : items) put_element(out, "<li>", item, "</li>");
  out += "</ul>\n";
}

// The text without white space, punctuation and symbols: a file name spells
// its title with other separators ("_" for ":", "·" for a blank) or none.
std::string bare(std::string_view text) {
  static const common::Regex separators(R"([\s\p{P}\p{S}]+)");
  return separators.replace_all(text, "");
}

bool title_in_file_name(std::string_view title, std::string_view filename) {
  return bare(filename).find(bare(title)) != std::string::npos;
}

// One row per deadline; with none, the row that says so: "미상" for what the
// document gave, "없음" where the user said it has none. A deadline with a date
// the calendar can place carries it, so the page can mark it overdue or near
// by its own clock; one read from a sentence shows that sentence on hover and,
// in the opened card, on a line of its own below.
void render_deadline_rows(std::string& out, const DocSet& set, const common::Date& today) {
  static constexpr std::string_view CORRECTED = "<span class=\"deadline-corrected\">(고침)</span>";
  const common::Date reference = reference_date(set, today);
  for (const Deadline& d : set.deadlines) {
    out += "<dt>";
    put(out, deadline_label(d));
    if (set.deadlines_corrected) out += CORRECTED;
    out += "</dt><dd";
    if (std::optional<std::string> due = parse_deadline_date(d.date, reference)) put_attribute(out, "data-due", *due);
    if (!d.source.empty()) put_attribute(out, "title", d.source);
    out += '>';
    put(out, d.date);
    out += "</dd>";
    if (!d.source.empty()) put_element(out, "<dd class=\"deadline-source\">근거: ", d.source, "</dd>");
  }
  if (set.deadlines.empty()) {
    out += "<dt>기한";
    if (set.deadlines_corrected) out += CORRECTED;
    out += set.deadlines_corrected ? "</dt><dd>없음</dd>" : "</dt><dd>미상</dd>";
  }
}

// The opening lines of the primary document, for a set that has neither a
// summary nor an overview to show.
void render_excerpt(std::string& out, const store::DocumentRow& primary) {
  if (!has_text(primary.detail)) return;
  std::string excerpt = body_excerpt(*primary.detail);
  if (excerpt.empty()) return;
  put_element(out, "<div class=\"excerpt\"><div class=\"excerpt-title\">본문 첫머리</div><p class=\"excerpt-text\">",
              excerpt, "</p></div>\n");
}

void render_fields(std::string& out, const DocSet& set, const Json& fields, const common::Date& today) {
  const store::DocumentRow& primary = primary_of(set).row;
  std::string overview = common::trim(given_text(fields, "overview"));
  if (!overview.empty()) {
    put_element(out, "<div class=\"overview\">", overview, "</div>\n");
  } else if (!has_text(primary.summary)) {
    render_excerpt(out, primary);
  }

  out += "<dl class=\"fields\">";
  auto row = [&](std::string_view label, std::string_view value) {
    put_element(out, "<dt>", label, "</dt>");
    put_element(out, "<dd>", value, "</dd>");
  };
  auto or_unknown = [](std::string text) { return text.empty() ? std::string("미상") : text; };
  std::string title = given_text(fields, "title");
  if (!title.empty() && !title_in_file_name(title, primary.filename)) row("제목", title);
  if (!set.document_number.empty()) row("문서번호", set.document_number);
  if (!set.receipt_date.empty()) row("수신날짜", set.receipt_date);
  if (std::string enforced = given_text(fields, "enforcement_date"); !enforced.empty()) row("시행일", enforced);
  row("발신기관", or_unknown(given_text(fields, "organization")));
  row("대상", or_unknown(given_text(fields, "target")));
  render_deadline_rows(out, set, today);
  out += "</dl>\n";

  static const Json NONE;
  auto list_of = [&](const char* key) {
    auto it = fields.find(key);
    return normalize_action_list(it == fields.end() ? NONE : *it);
  };
  render_list(out, "field-list actions", list_of("actions"));
  render_list(out, "field-list cautions", list_of("cautions"));
}

void render_attachment_note(std::string& out, const SetMember& att) {
  // Analysis fields win over the plain summary. An attachment with neither gets no note, and
  // fields that yield no lines leave none either, because render_list skips an empty list.
  if (att.fields) {
    const Json& fields = *att.fields;
    std::vector<std::string> lines;
    std::string organization = given_text(fields, "organization");
    // An unknown organization is dropped here, unlike in the main field list, to keep the note to
    // facts the attachment adds.
    if (!organization.empty() && organization != "미상") lines.push_back("발신기관: " + organization);
    // These deadlines come from the attachment's own fields, not from set.deadlines, which the
    // card body shows.
    for (const Deadline& d : normalize_deadlines(fields)) lines.push_back(deadline_label(d) + ": " + d.date);
    auto actions = fields.find("actions");
    if (actions != fields.end()) {
      std::vector<std::string> items = normalize_action_list(*actions);
      // Limits the actions alone: of five actions the first three are kept, while the organization
      // and all deadlines stay.
      if (items.size() > 3) items.resize(3);
      for (auto& item : items) lines.push_back(std::move(item));
    }
    render_list(out, "att-note", lines);
  } else if (!att.row.summary.value_or("").empty()) {
    put_element(out, "<div class=\"att-note-plain\">", *att.row.summary, "</div>\n");
  }
}

void render_attachments(std::string& out, const DocSet& set) {
  if (set.attachments.empty()) return;
  out += "<div class=\"attachments\"><div class=\"attachments-title\">첨부 " +
         std::to_string(set.attachments.size()) + "건</div><ul class=\"att-list\">";
  // Attachments are stored as indexes into set.members, so reordering or erasing members without
  // updating them would show the wrong document.
  for (std::size_t index : set.attachments) {
    const SetMember& att = set.members[index];
    out += "<li><div class=\"att-top\">";
    put_element(out, "<span class=\"att-name\">", att.row.filename, "</span>");
    const std::string& backup = att.row.backup_path ? *att.row.backup_path : EMPTY;
    const std::string& converted = att.row.converted_path ? *att.row.converted_path : EMPTY;
    // Pairs hold pointers, so the paths are not copied. An absent path was mapped to EMPTY above,
    // which lets one test skip both absent and empty paths.
    for (const auto& [path, label] : {std::pair{&backup, "원문 열기"}, std::pair{&converted, "변환 결과 열기"}}) {
      if (path->empty()) continue;
      out += ' ';
      append_open_link(out, *path, label);
    }
    if (att.linked) {
      out += ' ';
      append_unlink_button(out, "att-unlink", att.row.filename);
    }
    out += "</div>";
    render_attachment_note(out, att);
    out += "</li>\n";
  }
  out += "</ul></div>\n";
}

void render_full_text(std::string& out, const store::DocumentRow& primary) {
  if (!primary.backup_path.value_or("").empty()) {
    out += "<div class=\"detail-link\">";
    append_open_link(out, *primary.backup_path, "원문 전체 보기 (한글/뷰어에서 열기)");
    out += "</div>\n";
    // The text itself, for a computer without a viewer for the original: it
    // already stands once in the card's search text, so it is fetched when
    // opened rather than embedded a second time.
    if (has_text(primary.detail)) {
      out += "<details class=\"body-text\" data-row-id=\"" + std::to_string(primary.id) +
             "\" ontoggle=\"loadBodyText(this)\"><summary>본문 보기</summary>"
             "<pre class=\"body-text-content\"></pre></details>\n";
    }
  } else if (has_text(primary.detail)) {
    put_element(out, "<details class=\"full\"><summary>원문 전체 보기(텍스트)</summary><pre>", *primary.detail,
                "</pre></details>\n");
  }
}

void render_links(std::string& out, const store::DocumentRow& primary) {
  if (!primary.converted_path.value_or("").empty()) {
    out += "<div class=\"links\">";
    append_open_link(out, *primary.converted_path, "변환 결과 열기");
    out += "</div>\n";
  }
}

void render_memos(std::string& out, const DocSet& set) {
  out += "<div class=\"card-notes\"><div class=\"card-notes-title\">메모</div>";
  if (!set.memos.empty()) {
    out += "<ul class=\"card-notes-list\">";
    // Walks backwards, so the memo stored last comes first; it is the same one that the calendar
    // shows as latest_note.
    for (auto it = set.memos.rbegin(); it != set.memos.rend(); ++it) {
      put_element(out, "<li><div class=\"fb-ts\">", memo_field(*it, "timestamp"), "</div>");
      put_element(out, "<div class=\"fb-text\">", memo_field(*it, "text"), "</div></li>");
    }
    out += "</ul>";
  }
  out +=
      "<textarea class=\"card-note-input\" placeholder=\"이 공문 처리 메모를 남기세요\"></textarea>"
      "<button class=\"card-note-add\" onclick=\"addCardNote(this)\">메모 추가</button>"
      "<div class=\"card-note-status\"></div></div>\n";
}

// The member file names as a JSON array, written as json_text writes one.
std::string members_json(const DocSet& set) {
  std::string json = "[";
  for (const SetMember& m : set.members) {
    // A length above 1 means a name already follows the "[", so the first name gets no separator:
    // two members give ["a.hwp", "b.pdf"].
    if (json.size() > 1) json += ", ";
    json += common::json_string(m.row.filename, common::JsonChars::as_is);
  }
  json += ']';
  return json;
}

}  // namespace

const std::map<std::string, StatusBadge, std::less<>> STATUS_BADGE = {
    {"ok", {"badge-ok", "요약 완료"}},
    {"blocked", {"badge-warn", "개인정보 감지(차단)"}},
    {"ai_failed", {"badge-fail", "AI 요약 실패"}},
    {"extract_failed", {"badge-fail", "본문 추출 실패"}},
    {"no_text", {"badge-muted", "본문 없음"}},
    {"disabled", {"badge-muted", "AI 요약 꺼짐"}},
    {"analyzing", {"badge-muted", "요약 중"}},
};

StatusBadge status_badge(std::string_view status) {
  auto it = STATUS_BADGE.find(status);
  if (it != STATUS_BADGE.end()) return it->second;
  return StatusBadge{"badge-muted", std::string(status)};
}

void append_card(std::string& out, const DocSet& set, const common::Date& today) {
  const SetMember& primary = primary_of(set);
  out += "<div class=\"card\" data-search=\"";
  // Lower-casing makes the search text valid UTF-8 as it goes.
  append_search_text_escaped(out, set);
  out += '"';
  put_attribute(out, "data-doctype", set.doctype);
  put_attribute(out, "data-processed", set.latest_processed);
  put_attribute(out, "data-receipt", set.receipt_date);
  put_attribute(out, "data-group", set.key);
  put_attribute(out, "data-status", set.workflow_status);
  put_attribute(out, "data-assignment", set.assignment);
  // Single quotes here keep the JSON's own double quotes readable; escaping
  // turns both quote characters into references, so the value cannot end early.
  out += " data-members='";
  put(out, members_json(set));
  out += "'>\n";

  render_head(out, set);
  out += "<div class=\"card-body\">\n";
  render_actions(out, set);
  if (!set.attachments.empty() && primary.fields) {
    out += "<div class=\"combined-note\">※ 이 요약은 본문+첨부 내용을 합쳐 분석한 결과입니다.</div>\n";
  }
  if (primary.fields) {
    render_fields(out, set, *primary.fields, today);
  } else {
    if (has_text(primary.row.summary)) {
      put_element(out, "<div class=\"summary\">", *primary.row.summary, "</div>\n");
    } else {
      render_excerpt(out, primary.row);
    }
    // Deadlines the user gave a set without analysis fields still show.
    if (set.deadlines_corrected) {
      out += "<dl class=\"fields\">";
      render_deadline_rows(out, set, today);
      out += "</dl>\n";
    }
  }
  render_attachments(out, set);
  render_full_text(out, primary.row);
  render_links(out, primary.row);
  render_memos(out, set);
  out += "</div>\n</div>";
}

std::string render_card(const DocSet& set, const common::Date& today) {
  std::string out;
  append_card(out, set, today);
  return out;
}

std::string open_link(std::string_view path, std::string_view label) {
  std::string out;
  append_open_link(out, path, label);
  return out;
}

std::string fmt_ts(std::string_view ts) {
  // Works on a copy, so "2025-03-07T09:15:00" is shown as "2025-03-07 09:15:00" while
  // data-processed keeps the original form.
  std::string out(ts);
  for (char& c : out) {
    if (c == 'T') c = ' ';
  }
  return out;
}

}  // namespace dashboard::render
