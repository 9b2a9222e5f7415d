// A file counts once, in the newest processing its card shows; a 본문 and its
// 첨부 that both failed are two lines pointing at the same card.
#include "render/unread_files.hpp"

#include "common/html.hpp"
#include "common/utf8.hpp"
#include "store/document_store.hpp"

namespace dashboard::render {
namespace {

bool unread(const std::string& status) {
  return status == "extract_failed" || status == "no_text" || status == "blocked";
}

}  // namespace

void render_unread_files(std::string& out, const std::vector<DocSet>& sets) {
  std::string items;
  std::size_t count = 0;
  for (const DocSet& set : sets) {
    for (const SetMember& member : set.members) {
      const store::DocumentRow& row = member.row;
      if (!unread(row.status)) continue;
      ++count;
      items += "<li><button class=\"unread-jump\" data-jump=\"";
      common::append_escaped_utf8(items, set.key);
      items += "\" onclick=\"jumpToCard(this.dataset.jump)\">";
      common::append_escaped_utf8(items, row.filename);
      items += "</button> <span class=\"unread-status\">";
      common::append_escaped_utf8(items, store::status_label(row.status));
      items += "</span>";
      std::string note = common::trim(row.summary.value_or(""));
      if (!note.empty()) {
        items += "<div class=\"unread-note\">";
        common::append_escaped_utf8(items, note);
        items += "</div>";
      }
      items += "</li>";
    }
  }
  if (count == 0) return;
  out += "<details class=\"unread-files\"><summary>읽지 못한 파일 " + std::to_string(count) + "건</summary><ul>";
  out += items;
  out += "</ul></details>\n";
}

}  // namespace dashboard::render
