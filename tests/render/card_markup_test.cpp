// Card markup: the data attributes, the head line and its badges, the action
// row, the content (fields with their title, dates and deadline sources, or the
// excerpt), corrected deadlines, attachments, full-text, links and memo blocks,
// and the escaping of every outside text.
#include "render/card_markup.hpp"

#include <gtest/gtest.h>

#include "common/html.hpp"
#include "common/json_text.hpp"
#include "common/regex.hpp"
#include "common/utf8.hpp"

namespace dashboard::render {
namespace {

using common::Json;
using store::DocumentRow;

// Renders cards from database rows and compares pieces of their HTML. make_row fills a row,
// Annotations holds what users added to cards, and card_of sends both through build_doc_sets and
// render_card, returning the first set's card. A row's file name decides its card: names sharing a
// mark such as 학교-1 form one bundle, while other names get the key __single__ with the row id.
// Statuses, memos and corrections must be filed under that same key to show up. Most checks look
// for an exact fragment, so they also fix the order of neighbouring elements.
DocumentRow make_row(long long id, std::string filename, std::optional<std::string> fields_json = std::nullopt) {
  DocumentRow row;
  row.id = id;
  row.filename = std::move(filename);
  row.processed_at = "2026-09-05T14:03:1" + std::to_string(id % 10);
  row.status = "ok";
  row.fields_json = std::move(fields_json);
  return row;
}

// What is kept beside the documents, looked up by card key. Left empty, it gives a card without
// status, assignment, memos or corrections.
struct Annotations {
  store::OrderedMap<std::string> statuses;
  store::OrderedMap<std::string> assignments;
  MemosByKey memos;
  DeadlineCorrections corrections;
};

// The card of the first set that the rows form.
std::string card_of(std::vector<DocumentRow> rows, const Annotations& a = {}) {
  // The empty second argument stands for the manual links between files; the unlink test calls
  // build_doc_sets itself in order to pass some.
  auto sets = build_doc_sets(std::move(rows), {}, a.statuses, a.assignments, a.memos, a.corrections);
  // A fixed date stands in for today so that the result does not depend on the day the tests run.
  return render_card(sets.at(0), common::Date{2026, 9, 1});
}

// The part of the card from `open` to the first `close` after it, or "(none)".
std::string between(const std::string& card, std::string_view open, std::string_view close) {
  std::size_t start = card.find(open);
  if (start == std::string::npos) return "(none)";
  std::size_t end = card.find(close, start);
  // The length runs from the opening text through the end of the closing one. In "x<dl>a</dl>y"
  // with "<dl" and "</dl>", start is 1 and end is 6, so 6 + 5 - 1 = 10 characters are returned:
  // "<dl>a</dl>". Without a closing text the rest of the card is returned, which keeps failure
  // messages useful.
  return card.substr(start, end == std::string::npos ? std::string::npos : end + close.size() - start);
}

bool contains(const std::string& haystack, std::string_view needle) {
  return haystack.find(needle) != std::string::npos;
}

// What the browser makes of an attribute value: each reference undone once.
std::string unescape(std::string_view text) {
  static const std::pair<std::string_view, char> REFS[] = {
      {"&quot;", '"'}, {"&#x27;", '\''}, {"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}};
  std::string out;
  // Walks the input once and never looks at its own output again, so "&amp;lt;" becomes "&lt;" and
  // not "<". That is what lets the test on hostile text notice wrong escaping.
  for (std::size_t i = 0; i < text.size();) {
    bool replaced = false;
    for (const auto& [ref, ch] : REFS) {
      if (text.substr(i, ref.size()) == ref) {
        out += ch;
        i += ref.size();
        replaced = true;
        break;
      }
    }
    // A character that starts no known reference is copied as it is, including a lone ampersand.
    if (!replaced) out += text[i++];
  }
  return out;
}

TEST(CardMarkup, DataAttributesInOrder) {
  Annotations a;
  a.statuses = {{"학교-1", "done"}};
  a.assignments = {{"학교-1", "fyi"}};
  // The time in the last digit follows the id, so data-processed shows row 2, while data-receipt
  // comes from the fields of row 1: the card gathers its attributes from its members.
  auto card = card_of({make_row(2, "(학교-1 (첨부) B", R"({"document_number": "N"})"),
                       make_row(1, "(학교-1 (본문) A", R"({"receipt_date": "9월 1일"})")},
                      a);
  // Matching from the first character fixes both the set of attributes and their order. The search
  // text is lower-cased ("b"), whereas data-members keeps the names as they are ("B") because they
  // identify files.
  EXPECT_TRUE(card.starts_with(
      "<div class=\"card\" data-search=\"(학교-1 (첨부) b   (학교-1 (본문) a   9월 1일\" data-doctype=\"official\" "
      "data-processed=\"2026-09-05T14:03:12\" data-receipt=\"9월 1일\" data-group=\"학교-1\" data-status=\"done\" "
      "data-assignment=\"fyi\" data-members='[&quot;(학교-1 (첨부) B&quot;, &quot;(학교-1 (본문) A&quot;]'>"))
      << card.substr(0, 600);
}

TEST(CardMarkup, PlainRowWithNothingToShow) {
  auto card = card_of({make_row(1, "a.hwp")});
  EXPECT_TRUE(contains(card, "<div class=\"wf-actions\">"));
  EXPECT_TRUE(contains(card, "<div class=\"card-notes\"><div class=\"card-notes-title\">메모</div><textarea"));
  // Each of these blocks is left out entirely when it has nothing to hold, rather than written
  // empty; the memo box and the action row are there regardless.
  for (const char* absent : {"class=\"summary\"", "class=\"fields\"", "class=\"overview\"", "card-notes-list",
                             "combined-note", "attachments", "detail-link", "<details", "class=\"links\""}) {
    EXPECT_FALSE(contains(card, absent)) << absent;
  }
  EXPECT_TRUE(contains(card, "<div class=\"meta\">2026-09-05 14:03:11</div>"));
}

// A status with no label of its own is shown as it stands in a muted badge, escaped like other
// outside text.
TEST(CardMarkup, StatusBadges) {
  static const struct {
    const char* status;
    const char* expected;
  } cases[] = {
      {"ok", "<span class=\"badge badge-ok\">요약 완료</span>"},
      {"blocked", "<span class=\"badge badge-warn\">개인정보 감지(차단)</span>"},
      {"ai_failed", "<span class=\"badge badge-fail\">AI 요약 실패</span>"},
      {"extract_failed", "<span class=\"badge badge-fail\">본문 추출 실패</span>"},
      {"no_text", "<span class=\"badge badge-muted\">본문 없음</span>"},
      {"disabled", "<span class=\"badge badge-muted\">AI 요약 꺼짐</span>"},
      {"analyzing", "<span class=\"badge badge-muted\">요약 중</span>"},
      {"pending", "<span class=\"badge badge-muted\">pending</span>"},
      {"<b>\"x\"", "<span class=\"badge badge-muted\">&lt;b&gt;&quot;x&quot;</span>"},
  };
  for (const auto& c : cases) {
    DocumentRow row = make_row(1, "a.hwp");
    row.status = c.status;
    EXPECT_TRUE(contains(card_of({row}), c.expected)) << c.status;
  }
}

// The watcher's reason for an AI failure stands in the head under the time
// line, escaped; only on a card whose primary document is "ai_failed".
TEST(CardMarkup, AnalysisErrorUnderTheStatus) {
  static const struct {
    const char* status;
    const char* fields_json;
    const char* expected;  // nullptr: no reason line
  } cases[] = {
      {"ai_failed", R"j({"analysis_error": "claude 응답 없음(120초)"})j",
       "<div class=\"meta\">2026-09-05 14:03:11</div><div class=\"analysis-error\">AI 요약 실패 이유: claude 응답 "
       "없음(120초)</div></div><span class=\"badge badge-fail\">AI 요약 실패</span>"},
      {"ai_failed", R"j({"analysis_error": "  <b>\"키\"</b> & '할당량'  "})j",
       "<div class=\"analysis-error\">AI 요약 실패 이유: &lt;b&gt;&quot;키&quot;&lt;/b&gt; &amp; &#x27;할당량&#x27;</div>"},
      {"ai_failed", R"j({"analysis_error": "   "})j", nullptr},
      {"ai_failed", R"j({"organization": "교육청"})j", nullptr},
      {"ai_failed", nullptr, nullptr},
      {"ok", R"j({"analysis_error": "이전 실패"})j", nullptr},
  };
  for (const auto& c : cases) {
    // The null pointer is tested first because building a std::string from it is undefined
    // behaviour. A row without fields and a row with fields but no reason are separate cases, and
    // both must show nothing.
    DocumentRow row = make_row(1, "a.hwp", c.fields_json ? std::optional<std::string>(c.fields_json) : std::nullopt);
    row.status = c.status;
    std::string card = card_of({row});
    if (c.expected) {
      // The first row's text runs from the time line to the badge, so it also proves where the
      // reason stands. The second shows that outer blanks are trimmed and the markup inside is
      // escaped. fields_json can be streamed directly here because the rows with an expected text
      // have one.
      EXPECT_TRUE(contains(card, c.expected)) << c.status << " " << c.fields_json << "\n" << card;
    } else {
      // Fields may be null on this side, and streaming a null char pointer is undefined, hence the
      // replacement by a dash.
      EXPECT_FALSE(contains(card, "analysis-error")) << c.status << " " << (c.fields_json ? c.fields_json : "-");
    }
  }
}

// A document not read or withheld says why and what to do in its summary; a
// row with fields (the file name's number) would hide it, so the head shows it.
TEST(CardMarkup, AnUnreadDocumentsNoteStandsInTheHeadWhenItHasFields) {
  static const struct {
    const char* status;
    const char* fields_json;
    // True needs both a status that says the text was not read or was withheld, and fields that
    // would take the summary's place in the body.
    bool in_head;
  } cases[] = {
      {"extract_failed", R"j({"document_number": "학교-1"})j", true},
      {"no_text", R"j({"document_number": "학교-1"})j", true},
      {"blocked", R"j({"document_number": "학교-1"})j", true},
      {"extract_failed", nullptr, false},  // the body shows the summary as it stands
      {"ok", R"j({"document_number": "학교-1"})j", false},
      {"disabled", R"j({"document_number": "학교-1"})j", false},
  };
  for (const auto& c : cases) {
    DocumentRow row = make_row(1, "a.hwp", c.fields_json ? std::optional<std::string>(c.fields_json) : std::nullopt);
    row.status = c.status;
    // The same summary is used for each row, so the outcome depends on status and fields alone.
    row.summary = "암호가 걸린 <문서>입니다. 한글에서 암호를 풀고 다시 저장하면 읽을 수 있습니다.";
    std::string card = card_of({row});
    // The expected text includes the closing tags and the start of the badge, so the note must be
    // the last thing in its block of the head.
    EXPECT_EQ(contains(card, "<div class=\"analysis-error status-note\">암호가 걸린 &lt;문서&gt;입니다. 한글에서 암호를 "
                             "풀고 다시 저장하면 읽을 수 있습니다.</div></div><span class=\"badge"),
              c.in_head)
        << c.status << "\n" << card;
  }
}

TEST(CardMarkup, FieldsWithoutValuesReadUnknown) {
  // An overview of blanks counts as none, yet the fields block is still drawn. Sender, target and
  // deadline always have a row and read 미상 when empty; document number and receipt date have a row
  // only when they hold a value.
  auto card = card_of({make_row(1, "a.hwp", R"({"overview": "  "})")});
  EXPECT_TRUE(contains(card, "<dl class=\"fields\"><dt>발신기관</dt><dd>미상</dd><dt>대상</dt><dd>미상</dd>"
                             "<dt>기한</dt><dd>미상</dd></dl>"));
  EXPECT_FALSE(contains(card, "overview"));

  // The blank action is dropped and the overview trimmed. "cautions" holds a string where a list
  // is expected, so it is ignored instead of being shown as one entry.
  card = card_of({make_row(1, "a.hwp", R"({"document_number": "교무-1", "receipt_date": "R", "organization": "O",
      "target": "T", "overview": " 개요 ", "actions": ["a1", " "], "cautions": "not a list"})")});
  EXPECT_TRUE(contains(card, "<div class=\"overview\">개요</div>"));
  EXPECT_TRUE(contains(card, "<dl class=\"fields\"><dt>문서번호</dt><dd>교무-1</dd><dt>수신날짜</dt><dd>R</dd>"
                             "<dt>발신기관</dt><dd>O</dd><dt>대상</dt><dd>T</dd><dt>기한</dt><dd>미상</dd></dl>"));
  EXPECT_TRUE(contains(card, "<ul class=\"field-list actions\"><li>a1</li></ul>"));
  EXPECT_FALSE(contains(card, "cautions"));
}

TEST(CardMarkup, LabelledDeadlines) {
  // Both documents name the same deadline, 제출 on 5 September. In the card's own list a single row
  // of it is followed by 9 September and the end of the list, so the copy is not added again, but
  // the attachment's note still states it.
  auto card = card_of({make_row(2, "(학교-1 (첨부) B", R"({"deadlines": [{"label": "제출", "date": "9월 5일"}]})"),
                       make_row(1, "(학교-1 (본문) A", R"({"deadlines": [{"label": "제출", "date": "9월 5일"},
                           {"date": "9월 9일"}]})")});
  // Each deadline carries the date the calendar reads from it, for the page to
  // mark overdue or near; a text without a date carries none.
  EXPECT_TRUE(contains(card, "<dt>기한(제출)</dt><dd data-due=\"2026-09-05\">9월 5일</dd><dt>기한</dt>"
                             "<dd data-due=\"2026-09-09\">9월 9일</dd></dl>"))
      << card;
  // The row keeps its text, but the dd has no data-due at all; an empty attribute would fail this
  // check.
  EXPECT_TRUE(contains(card_of({make_row(1, "a.hwp", R"({"deadlines": [{"date": "추후 안내"}]})")}),
                       "<dt>기한</dt><dd>추후 안내</dd>"));
  EXPECT_TRUE(contains(card, "<ul class=\"att-note\"><li>기한(제출): 9월 5일</li></ul>"));
  EXPECT_TRUE(contains(card, "<div class=\"combined-note\">"));
}

// The 제목 row stands first, and only when the file name does not already
// carry the title: compared without white space, punctuation and symbols.
TEST(CardMarkup, TitleRowWhenTheFileNameLacksTheTitle) {
  // Comparing the bare letters and digits makes "2027학년도_현장체험학습_안전관리안내.hwp" equal to the spaced
  // title, so no row is needed. The name cut off after "안전" lacks the end of the title, and the
  // row appears.
  static const struct {
    const char* title;
    const char* filename;
    bool shown;
  } cases[] = {
      {"2027학년도 현장체험학습 안전 관리 안내", "(한빛초등학교-1782 (본문) 교육청) 2027학년도 현장체험학습 안전 관리 안내.hwp",
       false},
      {"2027학년도 현장체험학습 안전 관리 안내", "2027학년도_현장체험학습_안전관리안내.hwp", false},
      {"「학교폭력 예방」 교육 안내(2차)", "학교폭력 예방 교육 안내 2차.hwpx", false},
      {"교육과정 운영 계획: 1학기 · 2학기", "교육과정운영계획 1학기 2학기.pdf", false},
      {"2027학년도 현장체험학습 안전 관리 안내", "2027학년도 현장체험학습 안전.hwp", true},  // a name cut short
      {"현장체험학습 안전 관리 안내", "공문.hwp", true},
      {"<b>안내</b> & \"알림\"", "x.hwp", true},
  };
  for (const auto& c : cases) {
    // Building the fields as a JSON value leaves the quoting to the library, which matters for the
    // title that contains double quotes.
    Json fields = {{"document_number", "교무-1"}, {"title", c.title}};
    auto card = card_of({make_row(1, c.filename, common::json_text(fields))});
    // Only the list of fields is searched, because the title's words can also stand elsewhere on
    // the card, for instance in the file name.
    std::string dl = between(card, "<dl class=\"fields\">", "</dl>");
    if (c.shown) {
      std::string escaped;
      common::append_escaped_utf8(escaped, c.title);
      // starts_with proves that the title comes before the document number, not merely that both
      // are present.
      EXPECT_TRUE(dl.starts_with("<dl class=\"fields\"><dt>제목</dt><dd>" + escaped + "</dd><dt>문서번호</dt>"))
          << c.filename << "\n" << dl;
    } else {
      EXPECT_FALSE(contains(dl, "제목")) << c.filename << "\n" << dl;
    }
  }
}

TEST(CardMarkup, EnforcementDateFollowsTheReceiptDate) {
  auto card = card_of({make_row(1, "a.hwp", R"({"receipt_date": "2026. 6. 26.", "enforcement_date": "2026. 6. 25.",
      "organization": "강남소방서장"})")});
  EXPECT_TRUE(contains(card, "<dt>수신날짜</dt><dd>2026. 6. 26.</dd><dt>시행일</dt><dd>2026. 6. 25.</dd>"
                             "<dt>발신기관</dt><dd>강남소방서장</dd>"));
  // An empty enforcement date gives no row; it has no 미상 fallback as the sender does.
  EXPECT_FALSE(contains(card_of({make_row(1, "a.hwp", R"({"enforcement_date": ""})")}), "시행일"));
}

// A deadline read from a sentence shows it on hover and, below its row, in the
// opened card; the date keeps its time, and the calendar still places it.
TEST(CardMarkup, DeadlineSourceSentences) {
  static const struct {
    const char* deadline;
    const char* row;
  } cases[] = {
      {R"({"label": "신청서 제출", "date": "2027. 1. 15.(금) 17:00까지", "source": " 신청서는 2027. 1. 15.(금) 17:00까지 제출 "})",
       "<dt>기한(신청서 제출)</dt><dd data-due=\"2027-01-15\" "
       "title=\"신청서는 2027. 1. 15.(금) 17:00까지 제출\">2027. 1. 15.(금) 17:00까지</dd><dd class=\"deadline-source\">근거: "
       "신청서는 2027. 1. 15.(금) 17:00까지 제출</dd></dl>"},
      {R"({"date": "9월 5일", "source": "<script>\"회신\"</script>"})",
       "<dt>기한</dt><dd data-due=\"2026-09-05\" "
       "title=\"&lt;script&gt;&quot;회신&quot;&lt;/script&gt;\">9월 5일</dd><dd class=\"deadline-source\">근거: "
       "&lt;script&gt;&quot;회신&quot;&lt;/script&gt;</dd></dl>"},
      {R"({"label": "회신", "date": "9월 5일"})", "<dt>기한(회신)</dt><dd data-due=\"2026-09-05\">9월 5일</dd></dl>"},
      {R"({"label": "회신", "date": "9월 5일", "source": "  "})", "<dt>기한(회신)</dt><dd data-due=\"2026-09-05\">9월 5일</dd></dl>"},
      {R"({"label": "회신", "date": "9월 5일", "source": ["not", "text"]})",
       "<dt>기한(회신)</dt><dd data-due=\"2026-09-05\">9월 5일</dd></dl>"},
  };
  for (const auto& c : cases) {
    // The case's deadline becomes the only entry of the list. No target is given, so the row just
    // before it reads 미상.
    auto card = card_of({make_row(1, "a.hwp", std::string(R"({"deadlines": [)") + c.deadline + "]}")});
    // Starting the expected text with that 미상 leaves no room for another row in between, and
    // ending it with the closing tag shows that no source line follows where none is due. A source
    // of blanks, or one that is not a string, counts as missing.
    EXPECT_TRUE(contains(card, std::string("<dd>미상</dd>") + c.row)) << c.deadline << "\n"
                                                                     << between(card, "<dl", "</dl>");
  }
}

// Without a summary or an overview, the card shows the opening of the 본문
// instead of saying nothing; either of them stands in its place.
TEST(CardMarkup, ExcerptOnlyWithoutSummaryAndOverview) {
  // The excerpt starts after the title line: the sender, the recipient and the 제목 line are
  // dropped, as the card has its own places for them. What remains begins with "1. 관련".
  const std::string detail = "서울특별시교육청\n수신 각 초등학교장\n제목 현장체험학습 <안전> 안내\n1. 관련: 교무-1\n2. 안내합니다.";
  const std::string excerpt = "<div class=\"excerpt\"><div class=\"excerpt-title\">본문 첫머리</div>"
                              "<p class=\"excerpt-text\">1. 관련: 교무-1\n2. 안내합니다.</p></div>";
  static const struct {
    std::optional<std::string> fields;
    std::optional<std::string> summary;
    bool shown;
  } cases[] = {
      {R"({"organization": "교육청"})", std::nullopt, true},
      {R"({"organization": "교육청"})", "", true},
      {R"({"organization": "교육청", "overview": "  "})", std::nullopt, true},
      {R"({"organization": "교육청", "overview": "개요"})", std::nullopt, false},
      {R"({"organization": "교육청"})", "AI 요약", false},
      {std::nullopt, std::nullopt, true},
      {std::nullopt, "AI 요약", false},
  };
  for (const auto& c : cases) {
    DocumentRow row = make_row(1, "a.hwp", c.fields);
    row.summary = c.summary;
    row.detail = detail;
    auto card = card_of({row});
    EXPECT_EQ(contains(card, excerpt), c.shown) << c.fields.value_or("(no fields)") << " / " << c.summary.value_or("-");
    // Looks for the heading alone as well, so an excerpt with a different text cannot pass
    // unnoticed in the rows that expect none.
    EXPECT_EQ(contains(card, "본문 첫머리"), c.shown);
  }
  // In place of the overview: before the fields.
  DocumentRow row = make_row(1, "a.hwp", R"({"organization": "교육청"})");
  // Here 제목 stands on a line by itself and its value on the next one. Both are skipped, leaving
  // only the last line.
  row.detail = "제목\n<안내>\n본문 & 끝";
  auto card = card_of({row});
  EXPECT_TRUE(contains(card, "<p class=\"excerpt-text\">본문 &amp; 끝</p></div>\n<dl class=\"fields\">")) << card;
  // A text of nothing but white space gives no block, not an empty one.
  row.detail = "  \n \n";
  EXPECT_FALSE(contains(card_of({row}), "excerpt"));
}

// A correction replaces the set's deadlines, sources dropped and every row
// marked; one that says "no deadline" shows 없음; a set without fields shows
// its corrected deadlines too. The button carries what the card shows.
TEST(CardMarkup, CorrectedDeadlines) {
  // These fields carry a source sentence on purpose, so the check below that no source is shown
  // has something to catch.
  const std::string fields = R"({"deadlines": [{"label": "제출", "date": "9월 5일", "source": "9월 5일까지 제출"}]})";
  static const struct {
    const char* name;
    // An empty list is a correction too: it says there is no deadline. That differs from a card
    // without an entry in the corrections, which keeps the deadlines of its fields.
    std::vector<store::CardDeadline> correction;
    bool with_fields;
    const char* rows;
    const char* button;
  } cases[] = {
      {"two deadlines", {{"회신", "2026. 9. 12.(금) 17:00까지"}, {"", "9월 20일"}}, true,
       "<dt>기한(회신)<span class=\"deadline-corrected\">(고침)</span></dt><dd data-due=\"2026-09-12\">2026. 9. 12.(금) "
       "17:00까지</dd><dt>기한<span class=\"deadline-corrected\">(고침)</span></dt><dd data-due=\"2026-09-20\">9월 20일</dd>"
       "</dl>",
       "data-deadlines='[{&quot;label&quot;: &quot;회신&quot;, &quot;date&quot;: &quot;2026. 9. 12.(금) 17:00까지&quot;}, "
       "{&quot;label&quot;: &quot;기한&quot;, &quot;date&quot;: &quot;9월 20일&quot;}]' data-corrected=\"true\""},
      {"no deadline", {}, true, "<dt>기한<span class=\"deadline-corrected\">(고침)</span></dt><dd>없음</dd></dl>",
       "data-deadlines='[]' data-corrected=\"true\""},
      {"no fields", {{"제출", "<9월 5일>"}}, false,
       "<dl class=\"fields\"><dt>기한(제출)<span class=\"deadline-corrected\">(고침)</span></dt><dd data-due=\"2026-09-05\">"
       "&lt;9월 5일&gt;</dd></dl>",
       "data-deadlines='[{&quot;label&quot;: &quot;제출&quot;, &quot;date&quot;: &quot;&lt;9월 5일&gt;&quot;}]' "
       "data-corrected=\"true\""},
  };
  for (const auto& c : cases) {
    Annotations a;
    // The entry for __single__9 belongs to no card here. It checks that corrections are picked by
    // key and do not leak into another card.
    a.corrections = {{"__single__1", c.correction}, {"__single__9", {{"다른 카드", "1월 1일"}}}};
    auto card = card_of({make_row(1, "a.hwp", c.with_fields ? std::optional(fields) : std::nullopt)}, a);
    // Without fields the list holds the corrected deadline alone; the rows for sender and target
    // are not added with 미상.
    EXPECT_TRUE(contains(card, c.rows)) << c.name << "\n" << between(card, "<dl", "</dl>");
    // The button holds the list as JSON for the editor to start from. A deadline without a label
    // is given 기한 there, matching the word its row shows. data-corrected tells a corrected list
    // from one read out of the document, even when it is empty.
    EXPECT_TRUE(contains(card, std::string("<button class=\"wf-btn wf-btn-deadlines\" ") + c.button +
                                   " onclick=\"editDeadlines(this)\">기한 고치기</button>"))
        << c.name << "\n" << between(card, "<div class=\"wf-actions\">", "</div>");
    EXPECT_FALSE(contains(card, "deadline-source")) << c.name;
    EXPECT_FALSE(contains(card, "다른 카드")) << c.name;
  }
}

TEST(CardMarkup, DeadlineButtonCarriesTheDeadlinesShown) {
  auto card = card_of({make_row(1, "a.hwp", R"({"deadlines": [{"label": "'제출'", "date": "9월 5일", "source": "s"}]})")});
  // The attribute is delimited by apostrophes, so those in the label must be written as references
  // or the value would end early. The source sentence is not part of the data, and data-corrected
  // is absent because nothing was corrected.
  EXPECT_TRUE(contains(card, "<button class=\"wf-btn wf-btn-hold\" onclick=\"setCardStatus(this, 'hold')\">보류</button>"
                             "<button class=\"wf-btn wf-btn-deadlines\" data-deadlines='[{&quot;label&quot;: "
                             "&quot;&#x27;제출&#x27;&quot;, &quot;date&quot;: &quot;9월 5일&quot;}]' "
                             "onclick=\"editDeadlines(this)\">기한 고치기</button>"))
      << between(card, "<div class=\"wf-actions\">", "</div>");
  // A card without deadlines still has the button, with an empty list, so that a first deadline
  // can be entered.
  EXPECT_TRUE(contains(card_of({make_row(1, "a.hwp")}), "data-deadlines='[]' onclick=\"editDeadlines(this)\""));
}

TEST(CardMarkup, AttachmentNotes) {
  // Has fields, but none worth showing: the sender is the placeholder 미상 and actions is not a
  // list. Its note stays empty, and the summary does not step in, since that happens only for an
  // attachment without fields.
  DocumentRow quiet = make_row(4, "(학교-1 (첨부) quiet", R"({"organization": "미상", "actions": "x"})");
  quiet.summary = "quiet summary";
  DocumentRow busy = make_row(3, "(학교-1 (첨부) busy",
                              R"({"organization": "교육청", "deadline": "9월 1일", "actions": ["1", "2", "3", "4", "5"]})");
  DocumentRow plain = make_row(2, "(학교-1 (첨부) plain");
  plain.summary = "plain <summary>";
  plain.backup_path = "/b/plain.hwp";
  DocumentRow body = make_row(1, "(학교-1 (본문) body");
  // Passed last, yet it becomes the primary document, being the one marked 본문; the other three are
  // counted as attachments.
  auto card = card_of({quiet, busy, plain, body});

  EXPECT_TRUE(contains(card, "<div class=\"attachments-title\">첨부 3건</div>"));
  EXPECT_TRUE(contains(card, "<span class=\"bundle-badge\">+첨부 3</span>"));
  EXPECT_FALSE(contains(card, "<div class=\"att-note-plain\">quiet summary"));
  // The list item closes right after the name: this row has neither a note nor an open link, as it
  // has no stored path.
  EXPECT_TRUE(contains(card, "<span class=\"att-name\">(학교-1 (첨부) quiet</span></div></li>"));
  EXPECT_TRUE(contains(card, "<ul class=\"att-note\"><li>발신기관: 교육청</li><li>기한: 9월 1일</li>"
                             "<li>1</li><li>2</li><li>3</li></ul>"));
  EXPECT_TRUE(contains(card, "<span class=\"att-name\">(학교-1 (첨부) plain</span> <a href=\"#\" "
                             "class=\"open-file-link\" data-path=\"/b/plain.hwp\" onclick=\"return openFile(event, "
                             "this)\">원문 열기</a></div><div class=\"att-note-plain\">plain &lt;summary&gt;</div>"));
  EXPECT_FALSE(contains(card, "combined-note"));  // the primary has no fields
}

// How the text is offered depends on the stored file. With one, the card links to it and leaves
// the text out of the page; without one, the text itself is embedded, since there is no file to
// open.
TEST(CardMarkup, FullTextAndLinks) {
  DocumentRow both = make_row(7, "a.hwp");
  both.backup_path = "/b/a.hwp";
  both.converted_path = "/c/a.pdf";
  both.detail = "full text";
  auto card = card_of({both});
  // The open link, and the text fetched by row id when opened, never embedded.
  EXPECT_TRUE(contains(card, "<div class=\"detail-link\">" + open_link("/b/a.hwp", "원문 전체 보기 (한글/뷰어에서 열기)") +
                                 "</div>\n<details class=\"body-text\" data-row-id=\"7\" ontoggle=\"loadBodyText(this)\">"
                                 "<summary>본문 보기</summary><pre class=\"body-text-content\"></pre></details>"))
      << card;
  EXPECT_TRUE(contains(card, "<div class=\"links\">" + open_link("/c/a.pdf", "변환 결과 열기") + "</div>"));
  EXPECT_FALSE(contains(card, "class=\"full\""));
  EXPECT_FALSE(contains(card, "<pre>full text"));

  DocumentRow no_text = both;
  // The file is still there, but with no extracted text there is nothing to fetch, so the foldable
  // block goes as well.
  no_text.detail.reset();
  EXPECT_FALSE(contains(card_of({no_text}), "<details"));

  DocumentRow text_only = make_row(1, "a.hwp");
  // The text tries to close the pre element that holds it; escaped, it stays inside as plain
  // characters.
  text_only.detail = "line</pre><script>";
  card = card_of({text_only});
  EXPECT_TRUE(contains(card, "<details class=\"full\"><summary>원문 전체 보기(텍스트)</summary>"
                             "<pre>line&lt;/pre&gt;&lt;script&gt;</pre></details>"));
  EXPECT_FALSE(contains(card, "body-text"));
}

TEST(CardMarkup, LinkButtonOnlyOutsideBundles) {
  EXPECT_TRUE(contains(card_of({make_row(1, "a.hwp")}), "onclick=\"linkCard(this)\">공문과 연결</button>"));
  // One attachment by itself is already part of a bundle because of the mark in its name, so there
  // is nothing left to link.
  EXPECT_FALSE(contains(card_of({make_row(1, "(학교-1 (첨부) a")}), "linkCard"));
}

// A member placed by a manual link gets a button that removes the link, with its
// file name escaped: the primary in the action row, an attachment in its row.
TEST(CardMarkup, UnlinkButtonsForLinkedMembersOnly) {
  // Maps a file name to the group and the role it was given by hand. The name has no mark of its
  // own, so without this entry the file would stand on a card by itself.
  store::OrderedMap<store::GroupLink> links = {{"a\"<x>.hwp", {"학교-1", "첨부"}}};
  auto sets = build_doc_sets({make_row(3, "a\"<x>.hwp"), make_row(2, "(학교-1 (본문) B"), make_row(1, "lone.hwp")},
                             links, {}, {}, {});
  // Two cards from three rows: the linked file has joined 학교-1, and lone.hwp remains apart.
  ASSERT_EQ(sets.size(), 2u);
  std::string bundle = render_card(sets[0], common::Date{2026, 9, 1});
  EXPECT_TRUE(contains(bundle, "<button class=\"att-unlink\" data-file=\"a&quot;&lt;x&gt;.hwp\" "
                               "onclick=\"unlinkCard(this)\">연결 해제</button>"))
      << bundle;
  // The primary of the bundle belongs there by its own name, so the action row has no unlink
  // button; the attachment's row has one.
  EXPECT_FALSE(contains(bundle, "wf-btn-unlink"));
  EXPECT_FALSE(contains(render_card(sets[1], common::Date{2026, 9, 1}), "unlinkCard"));

  // Now the linked file is the primary itself, as the 본문 of a group with no other member, and the
  // button moves to the action row, just before the delete button.
  sets = build_doc_sets({make_row(1, "lone.hwp")}, {{"lone.hwp", {"학교-2", "본문"}}}, {}, {}, {});
  std::string linked = render_card(sets.at(0), common::Date{2026, 9, 1});
  EXPECT_TRUE(contains(linked, "<button class=\"wf-btn wf-btn-unlink\" data-file=\"lone.hwp\" "
                               "onclick=\"unlinkCard(this)\">연결 해제</button><button class=\"wf-btn wf-btn-delete\""))
      << linked;
}

TEST(CardMarkup, MemosNewestFirst) {
  Annotations a;
  for (const char* text : {"A", "B", "C"}) {
    // Memos are stored oldest first. Adding A, B, C and then T must give T, C, B, A on the card.
    a.memos["__single__1"].push_back({{"timestamp", std::string("2026-09-0") + text}, {"doc_key", "__single__1"}, {"text", text}});
  }
  a.memos["__single__1"].push_back({{"timestamp", "T"}});  // a memo row without its text
  auto card = card_of({make_row(1, "a.hwp")}, a);
  // The memo without a text keeps its place with an empty box; the missing key must not break the
  // card.
  EXPECT_TRUE(contains(card, "<ul class=\"card-notes-list\"><li><div class=\"fb-ts\">T</div><div class=\"fb-text\">"
                             "</div></li><li><div class=\"fb-ts\">2026-09-0C</div><div class=\"fb-text\">C</div></li>"
                             "<li><div class=\"fb-ts\">2026-09-0B</div>"));
  EXPECT_LT(card.find(">B<"), card.find(">A<"));
}

TEST(CardMarkup, AssignmentAndStatusBadges) {
  Annotations a;
  a.statuses = {{"학교-1", "done"}};
  a.assignments = {{"학교-1", "mine"}};
  // The set has an attachment and no main document, which adds the missing-body badge before the
  // two badges for assignment and status.
  auto card = card_of({make_row(1, "(학교-1 (첨부) a")}, a);
  EXPECT_TRUE(contains(card, "(학교-1 (첨부) a<span class=\"bundle-badge missing-body\">본문 누락</span>"
                             "<span class=\"wf-badge wf-mine\">내 업무</span><span class=\"wf-badge wf-done\">완료</span>"
                             "</div>"));
  EXPECT_TRUE(contains(card, "<button class=\"wf-btn wf-btn-mine active\" onclick=\"setCardAssignment(this, 'mine')\">"));
  EXPECT_TRUE(contains(card, "<button class=\"wf-btn wf-btn-done active\" onclick=\"setCardStatus(this, 'done')\">"));
  // The class ends without "active", so choosing one assignment does not light up the other.
  EXPECT_TRUE(contains(card, "<button class=\"wf-btn wf-btn-fyi\" onclick"));

  // Values outside the known ones give no badge, but they still reach the data attributes,
  // escaped.
  a.statuses = {{"학교-1", "weird"}};
  a.assignments = {{"학교-1", "other\""}};
  card = card_of({make_row(1, "(학교-1 (첨부) a")}, a);
  EXPECT_FALSE(contains(card, "wf-badge"));
  EXPECT_TRUE(contains(card, "data-status=\"weird\" data-assignment=\"other&quot;\""));
}

TEST(CardMarkup, HostileTextIsEscapedEverywhere) {
  // The name already contains "&amp;" as plain text. It has to come out as "&amp;amp;", or the
  // page would show a bare ampersand instead of the real file name.
  const std::string evil = "(학교-1 (본문) \"q\" 'a' <b>&amp; </script>";
  Annotations a;
  a.memos["학교-1"] = {{{"timestamp", "<t>"}, {"doc_key", "학교-1"}, {"text", "</script><img src=x onerror=alert(1)>"}}};
  DocumentRow att = make_row(2, "(학교-1 (첨부) <att>'\"");
  // A double quote in the path would end data-path and begin a new attribute if it were not
  // escaped.
  att.backup_path = "/b/\"onmouseover=\"x";
  auto card = card_of({att, make_row(1, evil, R"({"organization": "<org>", "overview": "</div>"})")}, a);

  EXPECT_FALSE(contains(card, "</script>"));
  EXPECT_FALSE(contains(card, "<b>"));
  EXPECT_FALSE(contains(card, "<att>"));
  EXPECT_FALSE(contains(card, "<img"));
  EXPECT_FALSE(contains(card, "<org>"));
  EXPECT_TRUE(contains(card, "data-path=\"/b/&quot;onmouseover=&quot;x\""));
  EXPECT_TRUE(contains(card, "<div class=\"fname\">(학교-1 (본문) &quot;q&quot; &#x27;a&#x27; &lt;b&gt;&amp;amp; "
                             "&lt;/script&gt;<span"));

  // The pattern stops at the first apostrophe, so it returns the whole list only if the
  // apostrophes within the two names were escaped.
  static const common::Regex members_re("data-members='([^']*)'");
  common::RegexMatch m;
  ASSERT_TRUE(members_re.search(card, m));
  // Undoes the escaping as a browser would and then parses the JSON. Getting both names back
  // unchanged shows that the escaping alters only how they are written, not their value.
  auto names = common::parse_json(unescape(m.group(1)));
  ASSERT_TRUE(names.has_value());
  EXPECT_EQ(*names, Json::array({att.filename, evil}));
}

// Puts broken bytes into each kind of outside text: memo, time, file name, fields, summary and
// status.
TEST(CardMarkup, InvalidUtf8NeverReachesThePage) {
  Annotations a;
  a.memos["__single__1"] = {{{"timestamp", "\xff"}, {"doc_key", "__single__1"}, {"text", "bad \xc3 byte"}}};
  DocumentRow row = make_row(1, "name \xfe\xff.hwp", "{\"overview\": \"\xff\"}");
  row.summary = "sum \xed\xa0\x80";
  row.status = "st\xff";
  auto card = card_of({row}, a);
  EXPECT_TRUE(common::is_valid_utf8(card));
  // The lone lead byte turns into one U+FFFD, and the space after it survives.
  EXPECT_TRUE(contains(card, "bad \xEF\xBF\xBD byte"));
}

TEST(OpenLink, Markup) {
  // Backslashes of a Windows path pass through unchanged; the ampersand and the apostrophes become
  // references, in the path and the visible text alike.
  EXPECT_EQ(open_link("C:\\a & b\\'x'.hwp", "<열기>"),
            "<a href=\"#\" class=\"open-file-link\" data-path=\"C:\\a &amp; b\\&#x27;x&#x27;.hwp\" "
            "onclick=\"return openFile(event, this)\">&lt;열기&gt;</a>");
}

TEST(FmtTs, ReplacesEveryT) {
  static const struct {
    const char* in;
    const char* out;
  } cases[] = {{"2026-09-05T14:03:11", "2026-09-05 14:03:11"}, {"", ""}, {"TxT", " x "}, {"t", "t"}};
  // Only the capital letter is replaced, and at each place it occurs: "TxT" becomes " x ", while
  // "t" stays.
  for (const auto& c : cases) EXPECT_EQ(fmt_ts(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace dashboard::render
