// The URLs the entries open: the page, and the page at one card, whose key
// (a file name's words or what the user typed) is escaped byte for byte so it
// arrives in the page's query as it was.
#include "server/server_config.hpp"

#include <gtest/gtest.h>

#include "server/query_string.hpp"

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

}  // namespace
}  // namespace dashboard::server
