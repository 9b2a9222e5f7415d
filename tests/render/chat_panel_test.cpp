// The chat panel markup: its structure, the backend title and select, the key
// warning, bubbles and thumbnails, the archive, the token element, and hostile
// stored text that must come out escaped with the page intact.
#include "render/chat_panel.hpp"

#include <gtest/gtest.h>

#include <string>

#include "chat/chat_state.hpp"
#include "render/page.hpp"
#include "support/temp_dir.hpp"

namespace dashboard::render {
namespace {

using common::Json;
using testing::TempDir;
using testing::write_text;

// Each search resumes one byte after the last hit, so overlapping hits count too: "aa" is found
// twice in "aaa". The escaped-markup tests rely on the exact number, because one extra raw tag
// means stored text got through.
std::size_t count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Holds only the two text keys; a test that needs images or sources adds that key to the returned
// object afterwards.
Json turn(const std::string& role, const std::string& content) { return Json{{"role", role}, {"content", content}}; }

// Each test gets its own directory, and the settings point into it. The helpers write the files
// that a render reads back, so history() and archive() must run before the render that should show
// them.
class ChatPanel : public ::testing::Test {
 protected:
  ChatPanel() : chat(common::Settings::in_directory(dir.path()).chat) {}
  // Goes through a JSON value, so it can only write well-formed files; the test for broken files
  // writes its bytes directly.
  void history(const Json& turns) { write_text(chat.CHAT_HISTORY_PATH, common::json_text(turns)); }
  // The caller gives the whole file name because the date shown for an archive item comes from it.
  void archive(const std::string& name, const Json& turns) {
    write_text(chat.CHAT_HISTORY_ARCHIVE_DIR / name, common::json_text(turns));
  }
  // Renders anew on each call, so a change to chat between two calls shows in the second. It
  // passes no card keys; the sources test calls render_chat_panel itself for that reason.
  std::string panel(std::string_view token = "tok") { return render_chat_panel(chat, token); }
  // Must stay declared before chat: members are initialised in declaration order, and the
  // initialiser of chat calls dir.path().
  TempDir dir;
  common::ChatSettings chat;
};

TEST_F(ChatPanel, EmptyStateInDocumentOrder) {
  // Neither a history nor an archive file exists here, so both empty messages appear and the
  // archive count is 0. The whole string is compared, so a moved element, a lost newline or a new
  // attribute fails this test.
  EXPECT_EQ(panel(),
            "<div class=\"chat-panel\">\n"
            "<div class=\"chat-panel-title-row\"><div class=\"chat-panel-title\">AI에게 물어보기 (CLI · claude)</div>"
            "<select id=\"chatBackendSelect\" class=\"chat-backend-select\" onchange=\"setChatBackend(this.value)\">"
            "<option value=\"cli\" selected>CLI (무료, 로컬)</option><option value=\"api\">API (glm-5.3)</option>"
            "</select><button class=\"chat-new-btn\" onclick=\"startNewChat()\">새 대화</button></div>\n"
            "<div id=\"chatLog\" class=\"chat-log\"><div class=\"empty-mini\">아직 대화가 없습니다. 아래에 질문이나 시킬 "
            "일을 입력해 보세요.</div></div>\n"
            "<div id=\"chatImagePreview\" class=\"chat-image-preview\"></div>\n"
            "<div class=\"chat-input-row\"><textarea id=\"chatInput\" class=\"chat-input\" placeholder=\"질문이나 시킬 "
            "일을 입력하세요 (Ctrl+V로 이미지 붙여넣기 가능, Enter로 전송, Shift+Enter로 줄바꿈)\" "
            "onkeydown=\"chatKeydown(event)\" onpaste=\"handleChatPaste(event)\"></textarea>"
            "<button class=\"chat-send\" onclick=\"sendChat()\">보내기</button></div>\n"
            "<div id=\"chatStatus\" class=\"chat-status\"></div>\n"
            "<div class=\"chat-archive\"><div class=\"chat-archive-title\" onclick=\"toggleChatArchive(this)\">"
            "📚 지난 대화 (0)<span class=\"chevron\">▶</span></div>\n"
            "<div class=\"chat-archive-list\"><div class=\"empty-mini\">아직 보관된 대화가 없습니다.</div></div></div>\n"
            "<script id=\"chatToken\" type=\"application/json\">\"tok\"</script>\n"
            "</div>\n");
}

TEST_F(ChatPanel, BackendTitleSelectAndKeyWarning) {
  const std::string warning =
      "<div class=\"chat-backend-warning\">\xE2\x9A\xA0\xEF\xB8\x8F API 키가 설정되지 않았습니다 -- "
      "config\\papyrn_env.ps1에서 PAPYRN_API_KEY를 설정하세요.</div>";
  // The warning needs both the api backend and an empty key; cli with an empty key stays silent.
  // The "remote" row shows that an unknown backend gets the CLI title while neither option is
  // marked selected, so the title and the select do not follow the same test.
  static const struct {
    const char* backend;
    const char* key;
    const char* title;
    bool warned;
    bool cli_selected;
    bool api_selected;
  } cases[] = {
      {"api", "", "AI에게 물어보기 (API · glm-5.3 (openai))", true, false, true},
      {"api", "sk-live-SECRET", "AI에게 물어보기 (API · glm-5.3 (openai))", false, false, true},
      {"cli", "", "AI에게 물어보기 (CLI · claude)", false, true, false},
      {"remote", "", "AI에게 물어보기 (CLI · claude)", false, false, false},
  };
  for (const auto& c : cases) {
    chat.CHAT_BACKEND = c.backend;
    chat.API_KEY = c.key;
    std::string out = panel();
    EXPECT_NE(out.find(c.title), std::string::npos) << c.backend;
    // Comparing two booleans checks presence and absence with one line, so rows without a warning
    // are tested as well.
    EXPECT_EQ(out.find(warning) != std::string::npos, c.warned) << c.backend << " key " << c.key;
    // Without a warning, find gives npos, the largest size_t, and the order check below would fail
    // for a correct page.
    if (c.warned) {
      EXPECT_LT(out.find(warning), out.find("id=\"chatLog\"")) << "the warning stands above the log";
    }
    EXPECT_EQ(out.find("<option value=\"cli\" selected>") != std::string::npos, c.cli_selected) << c.backend;
    EXPECT_EQ(out.find("<option value=\"api\" selected>") != std::string::npos, c.api_selected) << c.backend;
    // Looks for a fragment of the key rather than the whole, so a key printed only in part is
    // caught as well, provided that this fragment is in it.
    EXPECT_EQ(out.find("SECRET"), std::string::npos) << "the key reached the page";
  }
}

TEST_F(ChatPanel, SettingsFileChoosesTheBackendAndConfigTextIsEscaped) {
  // ASSERT ends the test here if the choice could not be stored, since the checks on the API title
  // and option depend on it.
  ASSERT_TRUE(chat::set_chat_backend(chat, "api"));
  // Each value carries characters that matter in HTML: the model tests the angle brackets and the
  // double quote, the format the apostrophe, which must come out as &#x27;.
  chat.API_MODEL = "<glm>\"";
  chat.API_FORMAT = "anthropic'";
  chat.API_KEY = "k";
  std::string out = panel();
  EXPECT_NE(out.find("(API · &lt;glm&gt;&quot; (anthropic&#x27;))</div>"), std::string::npos) << out;
  // The option shows the model alone, while the title above also names the format; both places
  // have to escape it.
  EXPECT_NE(out.find("<option value=\"api\" selected>API (&lt;glm&gt;&quot;)</option>"), std::string::npos);
  chat.CHAT_BACKEND = "cli";
  // The field and the stored choice now both say cli, so the last check tests the escaping of the
  // provider and not which of the two wins.
  ASSERT_TRUE(chat::set_chat_backend(chat, "cli"));
  chat.CHAT_CLI_PROVIDER = "<x>";
  EXPECT_NE(panel().find("(CLI · &lt;x&gt;)</div>"), std::string::npos);
}

TEST_F(ChatPanel, BubblesOfTheCurrentLog) {
  // The empty content matters: the expected bubble closes directly after its images, with no text
  // between.
  Json images_only = turn("user", "");
  // The second image has no mime_type and must fall back to image/png.
  images_only["images"] = Json::array({Json{{"base64", "AAA"}, {"mime_type", "image/jpeg"}}, Json{{"base64", "BBB"}}});
  // The same kind of text goes through both roles. User text is only escaped, while assistant text
  // is escaped and then read as Markdown, so its ** turns into strong but its <b> stays text. The
  // last entry has no role and is drawn as an assistant bubble, which is why its dash becomes a
  // list.
  history(Json::array({images_only, turn("user", "<b>굵게</b>"), turn("assistant", "<b>x</b> **굵게**"),
                       Json{{"content", "- 항목"}}}));
  std::string out = panel();
  EXPECT_NE(out.find("<div class=\"chat-bubble chat-user\"><div class=\"chat-bubble-images\">"
                     "<img class=\"chat-bubble-img\" src=\"data:image/jpeg;base64,AAA\" alt=\"첨부 이미지\">"
                     "<img class=\"chat-bubble-img\" src=\"data:image/png;base64,BBB\" alt=\"첨부 이미지\">"
                     "</div></div>"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("<div class=\"chat-bubble chat-user\">&lt;b&gt;굵게&lt;/b&gt;</div>"), std::string::npos);
  EXPECT_NE(out.find("<div class=\"chat-bubble chat-assistant\">&lt;b&gt;x&lt;/b&gt; <strong>굵게</strong></div>"),
            std::string::npos);
  EXPECT_NE(out.find("<div class=\"chat-bubble chat-assistant\"><ul><li>항목</li></ul></div>"), std::string::npos);
  EXPECT_EQ(out.find("아직 대화가 없습니다"), std::string::npos);
}

TEST_F(ChatPanel, HostileHistoryComesOutEscaped) {
  Json odd_image = turn("user", "x");
  // The MIME type tries to end the src attribute and the data tries to end a script. The bare 5 is
  // not an object and must add no image.
  odd_image["images"] = Json::array({Json{{"mime_type", "image/png\" onerror=\"alert(1)"}, {"base64", "</script>"}}, 5});
  // Besides markup in the text, the turns cover a role that tries to leave the class attribute, a
  // null role with a number as content, and an object as content. None of them may stop the turns
  // after it from being drawn.
  history(Json::array({
      turn("user", "</script><script>alert(1)</script>\"'&"),
      turn("assistant", "</script><img src=x onerror=alert(1)>\n```\n</script>\n```"),
      turn("user\" onclick=\"alert(1)", "role"),
      Json{{"role", nullptr}, {"content", 5}},
      Json{{"role", "user"}, {"content", Json{{"a", "<b>"}}}},
      Json{{"role", "assistant"}, {"content", "a\xEF\xBF\xBD b"}},
      odd_image,
  }));
  std::string out = panel();
  // The token element is the one script the panel writes. The search text leaves out the closing
  // bracket because that element has attributes.
  EXPECT_EQ(count(out, "<script"), 1u) << out;
  EXPECT_EQ(count(out, "</script>"), 1u) << out;
  // The single image is the first entry of odd_image; the tag typed into the assistant's text must
  // appear as &lt;img and so does not count.
  EXPECT_EQ(count(out, "<img"), 1u) << out;
  EXPECT_NE(out.find("&lt;/script&gt;&lt;script&gt;alert(1)&lt;/script&gt;&quot;&#x27;&amp;"), std::string::npos);
  EXPECT_NE(out.find("<div class=\"chat-bubble chat-user&quot; onclick=&quot;alert(1)\">"), std::string::npos);
  // The null role falls back to assistant, and the number 5 is shown as its text.
  EXPECT_NE(out.find("<div class=\"chat-bubble chat-assistant\">5</div>"), std::string::npos);
  // Content that is an object is shown as JSON text, which is then escaped like other user text.
  EXPECT_NE(out.find("{&quot;a&quot;: &quot;&lt;b&gt;&quot;}"), std::string::npos);
  EXPECT_NE(out.find("src=\"data:image/png&quot; onerror=&quot;alert(1);base64,&lt;/script&gt;\""), std::string::npos);
}

TEST_F(ChatPanel, BadHistoryFilesRenderTheEmptyLog) {
  // In turn: no JSON at all, an object where a list is expected, a list whose entries are not
  // objects, a bad byte inside a string, and a multi-byte character cut short. The third one
  // parses, yet leaves no turn to draw.
  for (const char* bytes : {"not json", "{\"role\": \"user\"}", "[1, 2, \"x\"]", "[{\"content\": \"\xFF\"}]", "\xEC\x95"}) {
    write_text(chat.CHAT_HISTORY_PATH, bytes);
    EXPECT_NE(panel().find("<div class=\"empty-mini\">아직 대화가 없습니다."), std::string::npos) << bytes;
  }
}

TEST_F(ChatPanel, TokenElementCannotBeClosedEarly) {
  static const struct {
    const char* token;
    const char* element;
  } cases[] = {
      {"", "<script id=\"chatToken\" type=\"application/json\">\"\"</script>"},
      {"abc-_XYZ09", "<script id=\"chatToken\" type=\"application/json\">\"abc-_XYZ09\"</script>"},
      {"a</script><b>\"",
       "<script id=\"chatToken\" type=\"application/json\">\"a\\u003c/script>\\u003cb>\\\"\"</script>"},
  };
  for (const auto& c : cases) {
    std::string out = panel(c.token);
    EXPECT_NE(out.find(c.element), std::string::npos) << c.token;
    // The one closing tag must be the element's own.
    EXPECT_EQ(count(out, "</script>"), 1u) << c.token;
  }
}

// Stored sources may be of any shape a file can hold; only entries that name a
// file are shown, a button only for a card that is on the page.
TEST_F(ChatPanel, SourcesRowUnderAnAnswer) {
  const std::string head = "<div class=\"chat-sources\"><span class=\"chat-sources-label\">참고한 공문</span>";
  // This name has 30 characters: 26 syllables and ".hwp". The expected label keeps the first 23
  // and adds an ellipsis, 24 in all, while the title attribute keeps the full name. The cut counts
  // characters, as each syllable takes three bytes in UTF-8.
  const std::string long_name = "가나다라마바사아자차카타파하가나다라마바사아자차카타.hwp";
  // The key is looked up in its raw form and escaped only when it is written, so K<1> matches here
  // and appears as K&lt;1&gt; in data-jump.
  static const CardKeySet cards = {"K<1>"};
  struct Case {
    const char* name;
    Json sources;
    std::string row;  // empty: no row
  } cases[] = {
      {"missing", nullptr, ""},
      {"not a list", Json("a.hwp"), ""},
      {"empty list", Json::array(), ""},
      {"nothing that names a file",
       Json::array({1, nullptr, Json{{"group_key", "K<1>"}}, Json{{"filename", ""}}, Json{{"filename", 3}}}), ""},
      {"card on the page", Json::array({Json{{"filename", "a<&>.hwp"}, {"processed_at", "t"}, {"group_key", "K<1>"}}}),
       head + "<button class=\"chat-source\" data-jump=\"K&lt;1&gt;\" title=\"a&lt;&amp;&gt;.hwp\" "
              "onclick=\"jumpToCard(this.dataset.jump)\">a&lt;&amp;&gt;.hwp</button></div>\n"},
      {"card not on the page, no card, a key of another type",
       Json::array({Json{{"filename", "b.hwp"}, {"group_key", "gone"}}, Json{{"filename", "c.hwp"}, {"group_key", nullptr}},
                    Json{{"filename", "d.hwp"}, {"group_key", 5}}}),
       head + "<span class=\"chat-source chat-source-off\" title=\"b.hwp\">b.hwp</span>"
              "<span class=\"chat-source chat-source-off\" title=\"c.hwp\">c.hwp</span>"
              "<span class=\"chat-source chat-source-off\" title=\"d.hwp\">d.hwp</span></div>\n"},
      {"long name", Json::array({Json{{"filename", long_name}}}),
       head + "<span class=\"chat-source chat-source-off\" title=\"" + long_name +
           "\">가나다라마바사아자차카타파하가나다라마바사아자…</span></div>\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Json answer = turn("assistant", "답");
    // A null in the table stands for a turn without the key, so nothing is stored for that row.
    if (!c.sources.is_null()) answer["sources"] = c.sources;
    // The row is first checked alone, then inside the panel, where its place also matters.
    EXPECT_EQ(chat_sources_html(answer, cards), c.row);
    history(Json::array({turn("user", "질문"), answer}));
    std::string out = render_chat_panel(chat, "tok", cards);
    EXPECT_EQ(count(out, "chat-sources-label"), c.row.empty() ? 0u : 1u);
    if (!c.row.empty()) EXPECT_NE(out.find("답</div>\n" + c.row), std::string::npos) << "right under the bubble";
  }
  // The source is a valid one that an answer would show, so the empty result can only come from
  // the role.
  Json question = turn("user", "질문");
  question["sources"] = Json::array({Json{{"filename", "a.hwp"}}});
  EXPECT_EQ(chat_sources_html(question, cards), "") << "only answers have sources";
}

TEST_F(ChatPanel, ArchiveItemsNewestFirstWithoutThumbnails) {
  Json with_image = turn("user", "<img src=x onerror=alert(1)> 사진 질문");
  with_image["images"] = Json::array({Json{{"base64", "AAA"}, {"mime_type", "image/png"}}});
  // The file name gives the date: 20260905_140311 is shown as 2026-09-05 14:03, without the
  // seconds.
  archive("chat_history_20260905_140311.json", Json::array({with_image, turn("assistant", "**답**")}));
  archive("chat_history_20260906_090000.json", Json::array({turn("user", "둘째"), turn("assistant", "네")}));
  // Has no timestamp in its name and no turns in its list; it must not be counted, so the title
  // says 2.
  archive("chat_history_bad.json", Json::array());
  std::string out = render_chat_archive(chat);
  EXPECT_NE(out.find("📚 지난 대화 (2)<span class=\"chevron\">▶</span>"), std::string::npos) << out;
  EXPECT_EQ(out.find("empty-mini"), std::string::npos);
  // The question contains a typed image tag and a real attachment. Typed text is escaped to
  // &lt;img, so a raw tag could only be a thumbnail.
  EXPECT_EQ(out.find("<img"), std::string::npos) << "thumbnails in the archive";
  std::size_t newer = out.find("<span class=\"chat-archive-date\">2026-09-06 09:00</span>");
  std::size_t older = out.find("<span class=\"chat-archive-date\">2026-09-05 14:03</span>");
  // A missing date would give npos and could still satisfy the comparison below, so both positions
  // are asserted first.
  ASSERT_NE(newer, std::string::npos);
  ASSERT_NE(older, std::string::npos);
  EXPECT_LT(newer, older);
  // The question's text appears twice, as the preview in the head and as a bubble in the body, and
  // must be escaped in both. The answer still goes through Markdown in the archive.
  EXPECT_NE(out.find("<div class=\"chat-archive-item\"><div class=\"chat-archive-head\" "
                     "onclick=\"toggleArchiveItem(this)\"><span class=\"chat-archive-date\">2026-09-05 14:03</span>"
                     "<span class=\"chat-archive-preview\">&lt;img src=x onerror=alert(1)&gt; 사진 질문</span>"
                     "<span class=\"chevron\">▶</span></div>\n<div class=\"chat-archive-body\">"
                     "<div class=\"chat-bubble chat-user\">&lt;img src=x onerror=alert(1)&gt; 사진 질문</div>\n"
                     "<div class=\"chat-bubble chat-assistant\"><strong>답</strong></div>\n</div></div>"),
            std::string::npos)
      << out;
}

TEST(ChatTurnImages, Thumbnails) {
  const std::string img_open = "<div class=\"chat-bubble-images\"><img class=\"chat-bubble-img\" src=\"data:";
  // Turns are given as JSON text so that a row can also hold a turn that is no object. Images that
  // are missing, empty or not a list give no wrapper at all. An image entry without usable fields
  // still gives a thumbnail, with image/png as its type and empty data.
  static const struct {
    const char* turn;
    std::string html;
  } cases[] = {
      {"{\"role\": \"user\"}", ""},
      {"{\"images\": []}", ""},
      {"{\"images\": \"AAA\"}", ""},
      {"[\"images\"]", ""},
      {"{\"images\": [{\"base64\": \"AAA\", \"mime_type\": \"image/jpeg\"}]}",
       img_open + "image/jpeg;base64,AAA\" alt=\"첨부 이미지\"></div>"},
      {"{\"images\": [{\"base64\": \"AAA\"}]}", img_open + "image/png;base64,AAA\" alt=\"첨부 이미지\"></div>"},
      {"{\"images\": [{\"mime_type\": null}]}", img_open + "image/png;base64,\" alt=\"첨부 이미지\"></div>"},
      {"{\"images\": [{\"mime_type\": \"x\\\"><script>\", \"base64\": \"'\"}]}",
       img_open + "x&quot;&gt;&lt;script&gt;;base64,&#x27;\" alt=\"첨부 이미지\"></div>"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(chat_turn_images_html(common::parse_json(c.turn).value()), c.html) << c.turn;
  }
}

TEST(PageChatSlot, PageCarriesThePanelAndTokenButNeverTheKey) {
  TempDir dir;
  common::Settings settings = common::Settings::in_directory(dir.path());
  // A key is set and the api backend is chosen, so the settings handed to the page really hold
  // something that must stay out of it.
  settings.chat.API_KEY = "sk-live-SECRET";
  settings.chat.CHAT_BACKEND = "api";
  std::string page = render_page(settings, "live-token", std::nullopt);
  std::size_t side = page.find("<aside class=\"side-panel chat-side\">");
  ASSERT_NE(side, std::string::npos);
  // The panel must begin on the line right after the aside tag: the position of the first newline
  // after that tag, plus one.
  EXPECT_EQ(page.find("<div class=\"chat-panel\">"), page.find('\n', side) + 1);
  EXPECT_NE(page.find("<script id=\"chatToken\" type=\"application/json\">\"live-token\"</script>"), std::string::npos);
  EXPECT_EQ(page.find("SECRET"), std::string::npos);
}

}  // namespace
}  // namespace dashboard::render
