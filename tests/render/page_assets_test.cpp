// The page script and stylesheet are inserted into the page unchanged, so no
// text of theirs may end the element that holds them or open an HTML comment.
#include "assets/assets.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>

namespace dashboard::assets {
namespace {

// HTML matches end tags without regard to letter case.
bool contains_ignoring_ascii_case(std::string_view text, std::string_view needle) {
  auto it = std::search(text.begin(), text.end(), needle.begin(), needle.end(), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
  });
  return it != text.end();
}

TEST(PageAssets, NeitherTextCanBreakOutOfItsElement) {
  struct {
    std::string_view name;
    std::string_view text;
    std::string_view forbidden;
  } cases[] = {
      {"PAGE_JS", PAGE_JS, "</script"},
      {"PAGE_JS", PAGE_JS, "<!--"},
      {"PAGE_CSS", PAGE_CSS, "</style"},
      {"PAGE_CSS", PAGE_CSS, "<!--"},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(contains_ignoring_ascii_case(c.text, c.forbidden)) << c.name << " holds " << c.forbidden;
  }
}

TEST(PageAssets, ScriptDefinesTheHandlersTheMarkupCalls) {
  // The markup calls these from inline event attributes; a renamed one breaks a button silently.
  const char* handlers[] = {
      "toggleCard",   "escapeHtml",        "chatToken",          "openFile",
      "addCardNote",  "setCardStatus",     "setCardAssignment",  "deleteCard",
      "linkCard",     "applyFilters",      "filterCards",        "setType",
      "setAssignmentFilter", "sortCards",  "toggleSortDir",      "isUserTyping",
      "showAutoRefreshBanner", "pollDashboardStatus", "pad2",    "shiftMonth",
      "renderCalendarBody", "agendaItemHtml", "selectDay",       "toggleAgenda",
      "jumpToCard",   "renderMarkdown",    "handleChatPaste",    "removeChatImage",
      "renderChatImagePreview", "appendChatBubble", "sendChat",  "chatKeydown",
      "setChatBackend", "startNewChat",    "toggleChatArchive",  "toggleArchiveItem",
  };
  for (const char* name : handlers) {
    EXPECT_NE(PAGE_JS.find("function " + std::string(name) + "("), std::string_view::npos) << name;
  }
}

}  // namespace
}  // namespace dashboard::assets
