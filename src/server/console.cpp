// Console entry.
#include "server/console.hpp"

#include "platform/platform.hpp"
#include "server/dashboard_port.hpp"
#include "server/http_server.hpp"

namespace dashboard::server {

// Tries to start the server, reports the outcome, and opens the page whether or not the start
// worked, since another process of this user may already serve it. Only a server started here is
// waited for and stopped.
int run_console(std::shared_ptr<const ServerConfig> config, std::ostream& out) {
  // The callback keeps a reference to `out`, so the stream must outlive whatever still uses this
  // config.
  config = with_notices(std::move(config), [&out](const std::string& line) { out << line + "\n" << std::flush; });
  BindFailure failure = BindFailure::other;
  auto server = start_server_background(config, "127.0.0.1", std::nullopt, &failure);
  // Read after the start attempt, which may have recorded a fallback port.
  const int port = dashboard_port(config->settings);
  const std::string url = page_url(config->settings);
  if (!server && failure == BindFailure::access_denied) {
    // Not taken by anyone: the system refuses the port itself.
    out << bind_failure_text(failure, port) << std::endl;
  } else if (!server) {
    out << "포트 " << port << "이 이미 사용 중입니다. papyrn이 이미 대시보드 서버를 띄워둔 것 같습니다." << std::endl;
  } else {
    out << "대시보드 서버 시작: " << url << std::endl;
  }
  platform::open_with_default_app(url);
  out << "이 창을 닫지 않아야 대시보드가 계속 동작합니다. 종료하려면 Ctrl+C." << std::endl;
  if (!server) return 0;
  platform::wait_for_interrupt();
  server->stop();
  return 0;
}

}  // namespace dashboard::server
