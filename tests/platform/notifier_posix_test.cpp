// The freedesktop notifier against a notification service of the test's own
// on a private session bus: what it sends (app name, title, the body escaped
// for the service's markup, the default action), that a click opens the card
// of that notification, and that without a bus or a service it shows nothing
// and says so once.
#include "platform/notifier.hpp"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <vector>

#include "support/notification_service.hpp"
#include "support/scoped_env.hpp"

namespace dashboard::platform {
namespace {

using namespace std::chrono_literals;

struct Heard {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::string> clicks;
  std::vector<std::string> lines;

  NotifierHooks hooks() {
    return {[this](const std::string& key) { add(clicks, key); }, [this](const std::string& line) { add(lines, line); }};
  }
  void add(std::vector<std::string>& to, const std::string& text) {
    std::lock_guard lock(mutex);
    to.push_back(text);
    changed.notify_all();
  }
  std::vector<std::string> wait(std::vector<std::string>& of, std::size_t count) {
    std::unique_lock lock(mutex);
    changed.wait_for(lock, 10s, [&] { return of.size() >= count; });
    return of;
  }
};

class FreedesktopNotifier : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::string why = testing::NotificationService::missing(); !why.empty()) GTEST_SKIP() << why;
  }
};

TEST_F(FreedesktopNotifier, SendsTheTextsAndAClickOpensThatNotificationsCard) {
  testing::NotificationService service;
  testing::ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", service.address());
  Heard heard;
  auto notifier = desktop_notifier(heard.hooks());
  notifier->show({"새 공문 <2건>", "현장체험학습 <안내> & 신청\n둘째 줄", "한빛초등학교-1782"});
  notifier->show({"오늘 마감 1건", "설문", "__single__7"});
  std::string log = service.wait_for_notifications(2, 10s);
  EXPECT_NE(log.find("\"공문 처리 대시보드\" 0 \"\" \"새 공문 <2건>\" "
                     "\"현장체험학습 &lt;안내&gt; &amp; 신청\n둘째 줄\" [\"default\", \"열기\"]"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("\"오늘 마감 1건\" \"설문\""), std::string::npos) << log;

  service.click(2);
  service.click(1);
  EXPECT_EQ(heard.wait(heard.clicks, 2), (std::vector<std::string>{"__single__7", "한빛초등학교-1782"}));
  service.click(99);  // another program's notification
  notifier.reset();
  EXPECT_EQ(heard.clicks.size(), 2u);
  EXPECT_TRUE(heard.lines.empty()) << heard.lines.front();
}

TEST_F(FreedesktopNotifier, WithoutABusOrAServiceShowsNothingAndSaysSoOnce) {
  testing::NotificationService bus_alone(true);
  struct {
    const char* name;
    std::string address;
    const char* says;
  } cases[] = {
      {"no bus", "unix:path=/nonexistent/bus", "세션 버스에 연결하지 못했습니다"},
      {"no service", bus_alone.address(), "알림 서비스가 응답하지 않습니다"},
  };
  for (const auto& c : cases) {
    testing::ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", c.address);
    Heard heard;
    auto notifier = desktop_notifier(heard.hooks());
    notifier->show({"새 공문", "하나", "a"});
    notifier->show({"새 공문", "둘", "b"});
    std::vector<std::string> lines = heard.wait(heard.lines, 1);
    notifier.reset();
    ASSERT_EQ(heard.lines.size(), 1u) << c.name;
    EXPECT_NE(heard.lines[0].find(c.says), std::string::npos) << c.name << ": " << heard.lines[0];
  }
}

}  // namespace
}  // namespace dashboard::platform
