// Opening a file with the desktop's application: the opener gets the path as
// one argument, and inherits no socket of this process, so an application it
// starts can never keep the server's port open.
#include "platform/platform.hpp"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "support/scoped_env.hpp"
#include "support/temp_dir.hpp"

namespace dashboard::platform {
namespace {

TEST(OpenWithDefaultApp, PassesOnePathAndNoSocket) {
  testing::TempDir dir;
  auto log = dir / "opened.log";
  testing::write_text(dir / "bin" / "xdg-open",
                      "#!/bin/sh\n"
                      "printf 'arg:%s\\n' \"$1\" >> '" + log.string() + "'\n"
                      "for f in /proc/$$/fd/*; do readlink \"$f\"; done | grep -c socket >> '" + log.string() + "'\n");
  std::filesystem::permissions(dir / "bin" / "xdg-open", std::filesystem::perms::owner_all);
  const char* path = std::getenv("PATH");
  dashboard::testing::ScopedEnv env("PATH", (dir / "bin").string() + ":" + (path ? path : ""));

  // A listening socket as the server holds one, inheritable on purpose.
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(::listen(fd, 1), 0);

  ASSERT_TRUE(open_with_default_app("/tmp/공문 안내; rm -rf x.hwp"));
  // The opener runs detached; wait for its two lines.
  auto lines = [&] {
    std::string text = testing::read_text(log);
    return std::count(text.begin(), text.end(), '\n');
  };
  for (int i = 0; i < 100 && lines() < 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ::close(fd);
  EXPECT_EQ(testing::read_text(log), "arg:/tmp/공문 안내; rm -rf x.hwp\n0\n");
}

}  // namespace
}  // namespace dashboard::platform
