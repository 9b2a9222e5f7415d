// The process's server record and the URLs the entries open: the page URL
// follows the port the server start settled on; the page at one card carries
// its key (a file name's words or what the user typed) escaped byte for byte so
// it arrives in the page's query as it was; a notice that every request would
// give is passed on once, however many threads give it at the same time.
#include "server/server_config.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <thread>
#include <vector>

#include "server/dashboard_port.hpp"
#include "server/query_string.hpp"
#include "support/temp_dir.hpp"

namespace dashboard::server {
namespace {

TEST(CardUrl, EscapesEveryByteButTheUnreservedOnes) {
  common::Settings settings;
  settings.DASHBOARD_PORT = 8790;
  EXPECT_EQ(page_url(settings), "http://127.0.0.1:8790/");
  const struct {
    std::string key;
    std::string query;
  } cases[] = {
      {"__single__42", "card=__single__42"},
      {"한빛-1782", "card=%ED%95%9C%EB%B9%9B-1782"},
      {"a b&c=d#e+f/g?h%", "card=a%20b%26c%3Dd%23e%2Bf%2Fg%3Fh%25"},
      {"x.y~z", "card=x.y~z"},
      {"", "card="},
  };
  for (const auto& c : cases) {
    std::string url = card_url(settings, c.key);
    EXPECT_EQ(url, "http://127.0.0.1:8790/?" + c.query) << c.key;
    if (!c.key.empty()) {
      EXPECT_EQ(query_param(c.query, "card"), c.key) << "the page reads it back";
    }
  }
}

TEST(Notices, EachDistinctLineIsPassedOnOnce) {
  std::mutex mutex;
  std::vector<std::string> said;
  auto config = with_notices(std::make_shared<ServerConfig>(), [&](const std::string& line) {
    std::lock_guard lock(mutex);
    said.push_back(line);
  });
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&config] {
      for (int i = 0; i < 100; ++i) config->notice(i % 2 ? "첫째 알림" : "둘째 알림");
    });
  }
  for (std::thread& t : threads) t.join();
  std::sort(said.begin(), said.end());
  EXPECT_EQ(said, (std::vector<std::string>{"둘째 알림", "첫째 알림"}));
}

TEST(Notices, AConfigWithoutThemSaysNothingAndCopiesKeepTheirOwn) {
  auto plain = std::make_shared<ServerConfig>();
  EXPECT_FALSE(plain->notice);
  int first = 0;
  int second = 0;
  auto one = with_notices(plain, [&first](const std::string&) { ++first; });
  auto two = with_notices(plain, [&second](const std::string&) { ++second; });
  one->notice("같은 줄");
  two->notice("같은 줄");
  one->notice("같은 줄");
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 1);
  EXPECT_FALSE(plain->notice) << "the original is left as it was";
}

TEST(PageUrl, FollowsTheRecordedPortUnlessThePortIsChosen) {
  testing::TempDir dir;
  common::Settings s = common::Settings::in_directory(dir / "state");
  EXPECT_EQ(page_url(s), "http://127.0.0.1:8787/");
  record_dashboard_port(s, 8792);
  EXPECT_EQ(page_url(s), "http://127.0.0.1:8792/");
  s.DASHBOARD_PORT_SET = true;
  EXPECT_EQ(page_url(s), "http://127.0.0.1:8787/");
}

}  // namespace
}  // namespace dashboard::server
