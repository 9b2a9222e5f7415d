// papyrn-dashboard-server: the console entry.
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "platform/platform.hpp"
#include "server/console.hpp"
#include "server/state_cleanup.hpp"

int main() {
  dashboard::platform::use_utf8_console();
  dashboard::platform::ignore_file_size_signal();
  auto config = dashboard::server::load_config_or_report(std::cerr);
  if (!config) {
    dashboard::platform::wait_for_key_if_console_is_own();
    return 1;
  }
  dashboard::server::remove_stale_temporary_files(config->settings);
  int status = dashboard::server::run_console(config, std::cout);
  std::cout.flush();
  std::fflush(nullptr);
  dashboard::platform::restore_console();
  // Request threads may still run; end without exit-time clean-up under them.
  std::_Exit(status);
}
