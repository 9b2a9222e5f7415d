// The card routes while another program holds an annotation file open without
// sharing it, as a spreadsheet program keeps an open CSV: a change answers
// ok false with a reason that names the file, after a short wait, and a page
// load does not wait for the schedule export it cannot write.
#include <gtest/gtest.h>

#include <chrono>

#include "common/json_text.hpp"
#include "platform/files.hpp"
#include "platform/paths.hpp"
#include "store/annotations.hpp"
#include "support/fake_tool.hpp"
#include "support/http_client.hpp"
#include "support/server_fixture.hpp"
#include "support/subprocess.hpp"

namespace dashboard::server {
namespace {

using namespace std::chrono_literals;
using testing::make_request;
using testing::send_raw;

const std::string TOKEN_HEADER = std::string("X-Papyrn-Chat-Token: ") + testing::TEST_TOKEN;

class FileHeldOpenTest : public ::testing::Test {
 protected:
  testing::ServerFixture server;
  std::unique_ptr<testing::Subprocess> holder;

  // Starts a process that keeps `file` open, sharing nothing, until the test ends.
  void hold(const std::filesystem::path& file) {
    auto tool = testing::install_fake_tool(server.dir() / "holder", "holder",
                                           "hold " + platform::path_to_utf8(file) + "\nout held\\n\nsleep 600000\n");
    holder = std::make_unique<testing::Subprocess>(std::vector<std::string>{platform::path_to_utf8(tool)},
                                                   testing::Environment{});
    ASSERT_EQ(holder->read_lines(1, 10s), "held\n");
  }
  testing::RawResponse post(const std::string& target, const std::string& body) {
    return send_raw(server.port(), make_request("POST", target, server.port(), {TOKEN_HEADER}, &body));
  }
};

TEST_F(FileHeldOpenTest, ACardChangeIsRefusedWithTheFileNamed) {
  const common::Settings& s = server.settings();
  store::set_card_status(s, "seed", "done");
  store::set_card_assignment(s, "seed", "mine");
  store::set_group_link(s, "seed.hwp", "seed", "첨부");
  store::append_feedback(s, "first memo", "seed");
  store::set_card_deadlines(s, "seed", {{"제출", "9월 5일"}});
  struct Case {
    const char* route;
    std::string body;
    std::filesystem::path file;
  } cases[] = {
      {"/card-status", R"({"doc_key": "k", "status": "done"})", s.CARD_STATUS_CSV_PATH},
      {"/card-assignment", R"({"doc_key": "k", "assignment": "mine"})", s.CARD_ASSIGNMENT_CSV_PATH},
      {"/link-card", R"({"filename": "a.hwp", "group_key": "k"})", s.GROUP_LINKS_CSV_PATH},
      {"/feedback", R"({"text": "memo", "doc_key": "k"})", s.FEEDBACK_CSV_PATH},
      {"/card-deadlines", R"({"doc_key": "k", "deadlines": [{"label": "회신", "date": "9월 9일"}]})",
       s.CARD_DEADLINES_CSV_PATH},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.route);
    const std::string before = *platform::read_file(c.file);
    hold(c.file);
    auto start = std::chrono::steady_clock::now();
    auto r = post(c.route, c.body);
    auto took = std::chrono::steady_clock::now() - start;
    holder.reset();
    ASSERT_EQ(r.status, 200);
    auto reply = common::parse_json(r.body);
    ASSERT_TRUE(reply && reply->is_object()) << r.body;
    EXPECT_EQ((*reply)["ok"], false);
    const std::string reason = (*reply)["reason"].get<std::string>();
    EXPECT_NE(reason.find(platform::path_to_utf8(c.file)), std::string::npos) << reason;
    EXPECT_NE(reason.find("닫은 뒤 다시 시도해 주세요"), std::string::npos) << reason;
    EXPECT_GE(took, 250ms) << "the change waits a moment for the file";
    EXPECT_LT(took, 1500ms);
    EXPECT_EQ(*platform::read_file(c.file), before);
    // Once the other program has closed it, the same change goes through.
    EXPECT_EQ(post(c.route, c.body).body, "{\"ok\": true}");
  }
}

TEST_F(FileHeldOpenTest, APageLoadDoesNotWaitForTheScheduleExport) {
  platform::create_parent_dirs(server.settings().SCHEDULE_CSV_PATH);
  platform::replace_file(server.settings().SCHEDULE_CSV_PATH, "old");
  hold(server.settings().SCHEDULE_CSV_PATH);
  auto start = std::chrono::steady_clock::now();
  auto r = send_raw(server.port(), make_request("GET", "/", server.port(), {}, nullptr));
  auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(r.status, 200);
  EXPECT_LT(took, 1000ms) << "an export that cannot be written is given up at once";
}

}  // namespace
}  // namespace dashboard::server
