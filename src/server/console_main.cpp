// papyrn-dashboard-server: the console entry.
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "platform/platform.hpp"
#include "server/console.hpp"

int main() {
  dashboard::platform::use_utf8_console();
  auto config = dashboard::server::load_config_or_report(std::cerr);
  if (!config) {
    dashboard::platform::wait_for_key_if_console_is_own();
    return 1;
  }
  int status = dashboard::server::run_console(config, std::cout);
  std::cout.flush();
  std::fflush(nullptr);
  dashboard::platform::restore_console();
  // Request threads may still run; end without exit-time clean-up under them.
  std::_Exit(status);
}
