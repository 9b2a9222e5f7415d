// papyrn-dashboard-server: the console entry.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>

#include "platform/platform.hpp"
#include "server/console.hpp"

int main() {
  dashboard::platform::use_utf8_console();
  std::shared_ptr<const dashboard::server::ServerConfig> config;
  try {
    config = dashboard::server::load_config();
  } catch (const std::exception& e) {
    std::cerr << e.what() << std::endl;
    return 1;
  }
  int status = dashboard::server::run_console(config, std::cout);
  std::cout.flush();
  std::fflush(nullptr);
  // Request threads may still run; end without exit-time clean-up under them.
  std::_Exit(status);
}
