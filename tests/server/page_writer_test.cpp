// The static page file: written whole to its setting's path, parents created,
// never carrying the live page token.
#include "server/page_writer.hpp"

#include <gtest/gtest.h>

#include "store/document_store.hpp"
#include "support/temp_dir.hpp"

namespace dashboard::server {
namespace {

// Writes the page through write_html for Settings rooted in a temporary directory, then reads the
// file back to compare its total with the documents recorded so far. The second test puts 4,096
// letters where the database belongs and expects the error to come out with no page left behind.
TEST(PageWriter, WritesTheCurrentPageAndReturnsItsPath) {
  testing::TempDir dir;
  auto settings = common::Settings::in_directory(dir / "state");
  settings.DASHBOARD_HTML_PATH = dir / "out" / "deep" / "dashboard.html";
  store::record_document(settings.DB_PATH, {"a.hwp", "ok"});
  EXPECT_EQ(write_html(settings), settings.DASHBOARD_HTML_PATH);
  std::string page = testing::read_text(settings.DASHBOARD_HTML_PATH);
  EXPECT_EQ(page.rfind("<!doctype html>", 0), 0u);
  EXPECT_NE(page.find("<div class=\"n\">1</div><div class=\"l\">전체</div>"), std::string::npos);
  store::record_document(settings.DB_PATH, {"b.hwp", "ok"});
  write_html(settings);
  EXPECT_NE(testing::read_text(settings.DASHBOARD_HTML_PATH).find("<div class=\"n\">2</div>"), std::string::npos);
  // Counts the entries of the output folder after two writes: a temporary file left beside
  // dashboard.html would make this 2.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "out" / "deep"), {}), 1);
}

TEST(PageWriter, RenderFailureReachesTheCaller) {
  testing::TempDir dir;
  auto settings = common::Settings::in_directory(dir.path());
  testing::write_text(settings.DB_PATH, std::string(4096, 'x'));
  EXPECT_THROW(write_html(settings), std::runtime_error);
  EXPECT_FALSE(std::filesystem::exists(settings.DASHBOARD_HTML_PATH));
}

}  // namespace
}  // namespace dashboard::server
