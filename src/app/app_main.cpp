// papyrn-dashboard: the window entry. Starts the server in the background, opens
// the window on the page URL (also when another process already serves the
// port) and ends the process at once with status 0 when the window closes.
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "platform/platform.hpp"
#include "platform/window.hpp"
#include "server/http_server.hpp"
#include "server/state_cleanup.hpp"

int main(int argc, char** argv) {
  dashboard::platform::use_utf8_console();
  dashboard::platform::ignore_file_size_signal();
  // A setting that cannot be read (a port that is no number, say) stops the
  // start before any server or window exists.
  std::ostringstream errors;
  auto config = dashboard::server::load_config_or_report(errors);
  if (!config) {
    std::string message = errors.str();
    if (!message.empty() && message.back() == '\n') message.pop_back();
    dashboard::platform::show_start_failure("공문 처리 대시보드", message);
    return 1;
  }
  dashboard::server::remove_stale_temporary_files(config->settings);
  auto server = dashboard::server::start_server_background(config);
  // The web engine's profile goes beside the database, in the state directory
  // (the program's own folder may not be writable).
  std::error_code ec;
  std::filesystem::path state_dir = std::filesystem::absolute(config->settings.DB_PATH, ec).parent_path();
  dashboard::platform::WindowSpec spec{"공문 처리 대시보드", dashboard::server::page_url(config->settings), 1400, 900, 900, 600,
                                       state_dir};
  dashboard::platform::run_window(spec, argc, argv);
  std::fflush(nullptr);
  // No other thread is waited for and no exit-time clean-up runs.
  std::_Exit(0);
}
