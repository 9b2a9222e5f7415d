// The page token: 32 characters of the URL-safe base64 alphabet from 24 random
// bytes, new every time, and a comparison that accepts only the same bytes.
#include "server/page_token.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace dashboard::server {
namespace {

TEST(PageToken, IsThirtyTwoUrlSafeCharactersAndNewEachTime) {
  std::set<std::string> seen;
  std::set<char> used;
  for (int i = 0; i < 200; ++i) {
    std::string token = make_page_token();
    ASSERT_EQ(token.size(), 32u) << token;
    for (char c : token) {
      bool url_safe = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
      EXPECT_TRUE(url_safe) << token;
      used.insert(c);
    }
    seen.insert(token);
  }
  EXPECT_EQ(seen.size(), 200u);
  // 6,400 random characters use the whole alphabet of 64, both URL-safe ones included.
  EXPECT_EQ(used.size(), 64u);
}

TEST(PageToken, MatchesOnlyTheSameBytes) {
  const std::string token = "abcdefghijklmnopqrstuvwxyz012345";
  struct {
    std::string given;
    bool matches;
  } cases[] = {
      {token, true},
      {"Abcdefghijklmnopqrstuvwxyz012345", false},
      {"abcdefghijklmnopqrstuvwxyz012346", false},
      {token.substr(0, 31), false},
      {token + "6", false},
      {"", false},
      {std::string(32, '\0'), false},
  };
  for (const auto& c : cases) EXPECT_EQ(token_matches(c.given, token), c.matches) << c.given;
  EXPECT_FALSE(token_matches("", "")) << "an empty header never matches";
}

}  // namespace
}  // namespace dashboard::server
