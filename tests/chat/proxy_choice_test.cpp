// The system's proxy setting in libcurl's terms: per-scheme and plain
// entries, the bypass list with "<local>" and wildcards, and loopback always
// bypassed.
#include "chat/proxy_choice.hpp"

#include <gtest/gtest.h>

namespace dashboard::chat::detail {
namespace {

TEST(ProxyFromSystem, PicksTheSchemesProxyAndBypassesLoopback) {
  struct {
    const char* name;
    platform::SystemProxy system;
    bool https;
    // Empty when no entry serves the scheme, as with "ftp=c:21" alone.
    std::optional<std::string> proxy;
    std::string no_proxy;
  } cases[] = {
      {"one for all", {"proxy.school.kr:8080", ""}, true, "http://proxy.school.kr:8080", "localhost,127.0.0.1,::1"},
      {"per scheme, https", {"http=a:80;https=b:443", ""}, true, "http://b:443", "localhost,127.0.0.1,::1"},
      {"per scheme, http", {"http=a:80;https=b:443", ""}, false, "http://a:80", "localhost,127.0.0.1,::1"},
      {"only another scheme", {"ftp=c:21", ""}, true, std::nullopt, ""},
      {"a plain entry after a scheme's", {"ftp=c:21;d:3128", ""}, true, "http://d:3128", "localhost,127.0.0.1,::1"},
      {"bypass list", {"p:1", "<local>;*.school.kr; 10.0.0.5"}, true, "http://p:1",
       "localhost,127.0.0.1,::1,.school.kr,10.0.0.5"},
      {"a scheme given", {"https=http://p:1", ""}, true, "http://p:1", "localhost,127.0.0.1,::1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto choice = proxy_from_system(c.system, c.https);
    ASSERT_EQ(choice.has_value(), c.proxy.has_value());
    // Without a choice there is nothing more to compare, so no_proxy in that case is not looked
    // at.
    if (!choice) continue;
    EXPECT_EQ(choice->proxy, *c.proxy);
    EXPECT_EQ(choice->no_proxy, c.no_proxy);
  }
}

}  // namespace
}  // namespace dashboard::chat::detail
