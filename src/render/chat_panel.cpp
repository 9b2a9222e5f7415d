// Chat panel markup. Stored turns may be of any shape a file can hold: a value
// that is missing or not text is shown by its fallback or as JSON text, never
// trusted as markup. Assistant messages pass through the markdown renderer,
// which escapes them itself.
#include "render/chat_panel.hpp"

#include "chat/chat_state.hpp"
#include "common/html.hpp"
#include "common/utf8.hpp"
#include "render/markdown.hpp"

namespace dashboard::render {
namespace {

using common::append_escaped;
using common::Json;

// The value at `key` as text; `fallback` when it is missing or null.
std::string text_or(const Json& object, const char* key, const char* fallback) {
  // Lets callers pass a stored turn of any type: a number or an array where an object was expected
  // yields the fallback.
  if (!object.is_object()) return fallback;
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return fallback;
  return common::json_as_text(object, key);
}

// text_or(object, key, fallback), escaped onto `out`; a text value goes from
// where it lies, with no copy of its own (an image's base64 is megabytes).
void append_escaped_text_or(std::string& out, const Json& object, const char* key, const char* fallback) {
  if (object.is_object()) {
    auto it = object.find(key);
    // The reference from get_ref points into the history itself, so a string is escaped directly
    // from there. Other types take the slower path through text_or below, which makes a temporary
    // string.
    if (it != object.end() && it->is_string()) {
      append_escaped(out, it->get_ref<const std::string&>());
      return;
    }
  }
  append_escaped(out, text_or(object, key, fallback));
}

// chat_turn_images_html(turn), appended to `out`.
void append_chat_turn_images(std::string& out, const Json& turn) {
  if (!turn.is_object()) return;
  auto images = turn.find("images");
  // An empty array returns before the wrapper is opened, so a turn without pictures leaves no
  // empty box in its bubble.
  if (images == turn.end() || !images->is_array() || images->empty()) return;
  out += "<div class=\"chat-bubble-images\">";
  for (const Json& image : *images) {
    if (!image.is_object()) continue;
    out += "<img class=\"chat-bubble-img\" src=\"data:";
    // Type and data are both escaped because they come from a stored file and stand inside the src
    // attribute, where a raw quote would end it.
    append_escaped_text_or(out, image, "mime_type", "image/png");
    out += ";base64,";
    append_escaped_text_or(out, image, "base64", "");
    out += "\" alt=\"첨부 이미지\">";
  }
  out += "</div>";
}

// Room for the panel, so that a history of megabytes of pasted images is not
// copied again each time the text outgrows its buffer: the images' base64 as it
// stands, the messages twice (escaping, markdown's markup), the markup around.
std::size_t estimated_panel_size(const Json& history) {
  // Measures strings alone and counts 0 for a missing or non-text value, so odd turns make the
  // estimate smaller but do not fail.
  auto length = [](const Json& object, const char* key) -> std::size_t {
    auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get_ref<const std::string&>().size() : 0;
  };
  // A 500-byte message with one image of 1,000,000 base64 bytes gives 16384 + 1024 + 1000 + 128 +
  // 1000000 = 1018536. The figure is only a reservation; a longer text still grows the string as
  // usual.
  std::size_t size = 16384;
  for (const Json& turn : history) {
    if (!turn.is_object()) continue;
    size += 1024 + 2 * length(turn, "content");
    auto images = turn.find("images");
    if (images == turn.end() || !images->is_array()) continue;
    for (const Json& image : *images) {
      if (image.is_object()) size += 128 + length(image, "base64");
    }
  }
  return size;
}

std::string shown_source_name(const std::string& name) {
  if (common::count_code_points(name) <= SOURCE_NAME_CHARS) return name;
  // Counts code points, not bytes, so a Korean letter of three UTF-8 bytes is not cut in half. One
  // place is kept for the ellipsis, so a shortened name has exactly SOURCE_NAME_CHARS code points.
  return common::take_code_points(name, SOURCE_NAME_CHARS - 1) + "…";
}

void append_bubble(std::string& out, const Json& turn, bool with_images, const CardKeySet& cards) {
  // A turn without a role counts as the assistant's, the same default that chat_sources_html uses,
  // so bubble and sources agree on who spoke.
  std::string role = text_or(turn, "role", "assistant");
  out += "<div class=\"chat-bubble chat-";
  append_escaped(out, role);
  out += "\">";
  if (with_images) append_chat_turn_images(out, turn);
  std::string content = text_or(turn, "content", "");
  // What the user typed is shown literally, with markdown signs left as they are. Any other role
  // goes through the markdown renderer, whose output is already markup and must not be escaped
  // again.
  if (role == "user") {
    append_escaped(out, content);
  } else {
    out += render_markdown(content);
  }
  out += "</div>\n";
  // The sources follow the closed bubble as a sibling, not inside it. For a user turn the call
  // returns an empty string.
  out += chat_sources_html(turn, cards);
}

void append_title_row(std::string& out, const common::ChatSettings& chat, const std::string& backend) {
  out += "<div class=\"chat-panel-title-row\"><div class=\"chat-panel-title\">AI에게 물어보기 (";
  // Tests for "api" alone, so any other backend value is titled as CLI. The options below compare
  // with both names, and a value that is neither leaves both unselected.
  if (backend == "api") {
    out += "API · ";
    append_escaped(out, chat.API_MODEL);
    out += " (";
    append_escaped(out, chat.API_FORMAT);
    out += ")";
  } else {
    out += "CLI · ";
    append_escaped(out, chat.CHAT_CLI_PROVIDER);
  }
  out += ")</div>";
  out += "<select id=\"chatBackendSelect\" class=\"chat-backend-select\" onchange=\"setChatBackend(this.value)\">";
  out += backend == "cli" ? "<option value=\"cli\" selected>" : "<option value=\"cli\">";
  out += "CLI (무료, 로컬)</option>";
  out += backend == "api" ? "<option value=\"api\" selected>" : "<option value=\"api\">";
  out += "API (";
  append_escaped(out, chat.API_MODEL);
  out += ")</option></select>";
  out += "<button class=\"chat-new-btn\" onclick=\"startNewChat()\">새 대화</button></div>\n";
}

}  // namespace

std::string chat_turn_images_html(const Json& turn) {
  std::string out;
  append_chat_turn_images(out, turn);
  return out;
}

std::string chat_sources_html(const Json& turn, const CardKeySet& cards) {
  if (!turn.is_object() || text_or(turn, "role", "assistant") != "assistant") return {};
  auto sources = turn.find("sources");
  if (sources == turn.end() || !sources->is_array()) return {};
  std::string entries;
  for (const Json& source : *sources) {
    if (!source.is_object()) continue;
    auto name = source.find("filename");
    // The file name is what the entry shows, so a source without one is skipped even if it has a
    // usable group key.
    if (name == source.end() || !name->is_string() || name->get_ref<const std::string&>().empty()) continue;
    const std::string& full = name->get_ref<const std::string&>();
    auto key = source.find("group_key");
    // A jump button makes sense only when the card is on this page; otherwise the name is shown as
    // plain text. The type test must stand before get_ref, which throws on a value that is not a
    // string.
    bool on_page = key != source.end() && key->is_string() && cards.count(key->get_ref<const std::string&>());
    if (on_page) {
      entries += "<button class=\"chat-source\" data-jump=\"";
      append_escaped(entries, key->get_ref<const std::string&>());
      entries += "\" title=\"";
      append_escaped(entries, full);
      entries += "\" onclick=\"jumpToCard(this.dataset.jump)\">";
      // The visible name may be shortened, while the title attribute above keeps the full one.
      append_escaped(entries, shown_source_name(full));
      entries += "</button>";
    } else {
      entries += "<span class=\"chat-source chat-source-off\" title=\"";
      append_escaped(entries, full);
      entries += "\">";
      append_escaped(entries, shown_source_name(full));
      entries += "</span>";
    }
  }
  // Tested after the loop because an array can hold entries and still yield nothing usable; then
  // the label would stand alone.
  if (entries.empty()) return {};
  return "<div class=\"chat-sources\"><span class=\"chat-sources-label\">참고한 공문</span>" + entries + "</div>\n";
}

std::string render_chat_archive(const common::ChatSettings& chat, const CardKeySet& cards) {
  Json archived = chat::list_archived_conversations(chat);
  std::string out = "<div class=\"chat-archive\"><div class=\"chat-archive-title\" onclick=\"toggleChatArchive(this)\">";
  out += "📚 지난 대화 (" + std::to_string(archived.size()) + ")<span class=\"chevron\">▶</span></div>\n";
  out += "<div class=\"chat-archive-list\">";
  if (archived.empty()) out += "<div class=\"empty-mini\">아직 보관된 대화가 없습니다.</div>";
  for (const Json& conversation : archived) {
    out += "<div class=\"chat-archive-item\"><div class=\"chat-archive-head\" onclick=\"toggleArchiveItem(this)\">";
    out += "<span class=\"chat-archive-date\">";
    append_escaped(out, text_or(conversation, "label", ""));
    out += "</span><span class=\"chat-archive-preview\">";
    append_escaped(out, text_or(conversation, "preview", ""));
    out += "</span><span class=\"chevron\">▶</span></div>\n<div class=\"chat-archive-body\">";
    auto messages = conversation.find("messages");
    if (messages != conversation.end()) {
      // Archived turns are drawn without their images, so pasted pictures of old conversations do
      // not add to the size of the page. Sources still link to cards that are present.
      for (const Json& turn : *messages) append_bubble(out, turn, false, cards);
    }
    out += "</div></div>\n";
  }
  out += "</div></div>\n";
  return out;
}

std::string render_chat_panel(const common::ChatSettings& chat, std::string_view page_token, const CardKeySet& cards) {
  std::string backend = chat::get_chat_backend(chat);
  Json history = chat::load_history(chat);

  std::string out;
  // The history has to be loaded before this line, as the reservation is computed from it. The
  // archive appended further down is not part of the estimate.
  out.reserve(estimated_panel_size(history));
  out += "<div class=\"chat-panel\">\n";
  append_title_row(out, chat, backend);
  // Warns but does not block: the log and the input row are still drawn, and the user can switch
  // the backend in the select above.
  if (backend == "api" && chat.API_KEY.empty()) {
    out += "<div class=\"chat-backend-warning\">⚠️ API 키가 설정되지 않았습니다 -- "
           "config\\papyrn_env.ps1에서 PAPYRN_API_KEY를 설정하세요.</div>\n";
  }
  out += "<div id=\"chatLog\" class=\"chat-log\">";
  if (history.empty()) {
    out += "<div class=\"empty-mini\">아직 대화가 없습니다. 아래에 질문이나 시킬 일을 입력해 보세요.</div>";
  }
  // Current turns are drawn in stored order with their images, in contrast to the archive.
  for (const Json& turn : history) append_bubble(out, turn, true, cards);
  out += "</div>\n<div id=\"chatImagePreview\" class=\"chat-image-preview\"></div>\n";
  out +=
      "<div class=\"chat-input-row\"><textarea id=\"chatInput\" class=\"chat-input\" "
      "placeholder=\"질문이나 시킬 일을 입력하세요 (Ctrl+V로 이미지 붙여넣기 가능, Enter로 전송, Shift+Enter로 줄바꿈)\" "
      "onkeydown=\"chatKeydown(event)\" onpaste=\"handleChatPaste(event)\"></textarea>"
      "<button class=\"chat-send\" onclick=\"sendChat()\">보내기</button></div>\n";
  out += "<div id=\"chatStatus\" class=\"chat-status\"></div>\n";
  out += render_chat_archive(chat, cards);
  out += "<script id=\"chatToken\" type=\"application/json\">";
  // The token is first made a JSON string and then passed through script_safe, because inside a
  // script element the HTML parser would take "</script>" as its end even within quotes. The type
  // application/json keeps the browser from running the block.
  out += common::script_safe(common::json_string(page_token));
  out += "</script>\n</div>\n";
  return out;
}

}  // namespace dashboard::render
